/*
 * Runs the analyser page against a simulated converter. Registers set on the device reach the
 * page's buttons, bands and faders when timerCallback() runs; choices made on the page go out as
 * register writes, which the simulator's wire record lists. Tests therefore call the callback
 * after setting registers and clear the record before an action whose writes they check. Peak hold
 * and fall speed are shared between the pages of different devices through getRtaBallistics().
 */
#include "devices/protocol/RegisterMap.h"
#include "support/Gestures.h"
#include "support/HeardOnTheWire.h"
#include "support/PageFixture.h"
#include "ui/metering/PopupMeterSource.h"

using simlinks::heardStarting;
using AnalyserPage = tavo::test::PageFixture;

TEST_F (AnalyserPage, NamesTheSourceTheDeviceReportsAndSendsTheOneChosen)
{
    auto& sim = addDevice();
    auto* rta = &analyserPage();

    struct Case
    {
        juce::uint8 reg21;
        const char* name;
    };
    // 0x24 (inputs 4 and 5) keeps the name before it.
    const Case cases[] = { { 0x00, "Line Out" }, { 0x24, "Line Out" }, { 0x20, "Line In" }, { 0x38, "ADAT In 1&2" },
                           { 0x0C, "ADAT Out 5&6" }, { 0x04, "Monitor Out" }, { 0x24, "Monitor Out" }, { 0x12, "None" } };
    // The cases depend on their order: 0x24 comes twice and must keep whichever name was shown
    // before it.
    for (const auto& c : cases)
    {
        device (0)->SetRegister (REG_RTA_SOURCE, c.reg21);
        rta->timerCallback();
        EXPECT_EQ (rta->sourceButton.getButtonText(), c.name) << "register 21 = " << (int) c.reg21;
    }

    sim.getWireRecord().clear();
    for (int port : { 9, 17, 26 })
        rta->chooseSource (port);
    // The record prints decimal values: port 9 goes out as 58, which is 0x3A. No timer callback
    // runs after the choices, so the name checked below comes from chooseSource() itself.
    EXPECT_EQ (heardStarting (sim, "write 21 = "), juce::StringArray ({ "write 21 = 58", "write 21 = 42", "write 21 = 20" }));
    EXPECT_EQ (rta->getSelectedSource(), 26);
    EXPECT_EQ (rta->sourceButton.getButtonText(), "None");
}

TEST_F (AnalyserPage, BandsFollowTheEnergyRegistersTimesTheDisplayGain)
{
    addDevice();
    auto* rta = &analyserPage();

    // The scale buttons stop at 0 and 30 dB but rewrite their tooltips all the same.
    for (int i = 0; i < 12; ++i)
        rta->minusButton.triggerClick();
    // Clicks are delivered asynchronously, so they must be settled before the scale is read.
    // Twelve steps of 3 dB make 36, enough to reach 0 from anywhere in the range.
    settle();
    EXPECT_EQ (rta->getScale(), 0);
    EXPECT_EQ (rta->plusButton.getTooltip(), "0dB");

    // Each band takes two registers, low byte first: 0x00 then 0x40 is 0x4000 = 16384. The 30 left
    // bands fill 60 registers, so the right ones start at offset 60 and band 29 is at 118 and 119.
    device (0)->SetRegister (REG_RTA_BANDS, 0xFF);
    device (0)->SetRegister (REG_RTA_BANDS + 1, 0xFF);       // left band 0: 65535, full scale
    device (0)->SetRegister (REG_RTA_BANDS + 60 + 2 * 29, 0); // right band 29: silence
    device (0)->SetRegister (REG_RTA_BANDS + 61 + 2 * 29, 0);
    device (0)->SetRegister (REG_RTA_BANDS + 2, 0x00);
    device (0)->SetRegister (REG_RTA_BANDS + 3, 0x40);       // left band 1: 16384, a quarter: -6 dB
    rta->timerCallback();
    EXPECT_EQ (rta->leftBands[0].getLevelRow(), 0);
    // Rows count down from the top. A quarter of the energy is 10 * log10 (0.25), about -6 dB,
    // found 24 rows down; silence gives the full row count.
    EXPECT_EQ (rta->leftBands[1].getLevelRow(), 24);
    EXPECT_EQ (rta->rightBands[29].getLevelRow(), rta->rightBands[29].getRows());

    for (int i = 0; i < 2; ++i)
        rta->plusButton.triggerClick();
    settle();
    EXPECT_EQ (rta->plusButton.getTooltip(), "6dB");
    rta->timerCallback();
    EXPECT_EQ (rta->leftBands[1].getLevelRow(), 0) << "6 dB of display gain lifts -6 dB to the top";
}

TEST_F (AnalyserPage, OutputsShowTheVolumesAndHidePhonesWithoutThem)
{
    auto& sim = addDevice();
    auto* rta = &analyserPage();
    auto& monitor = rta->outputs[0];
    auto& phones = rta->outputs[1];

    device (0)->SetRegister (REG_MONITOR_LEVEL, 192 - 20); // -10 dB
    // Clears bit 2 alone and keeps the other routing flags; without that bit the phones have no
    // volume to show.
    device (0)->SetRegister (REG_ROUTING_FLAGS, (juce::uint8) (device (0)->GetRegister (REG_ROUTING_FLAGS) & ~0x04));
    rta->timerCallback();
    EXPECT_EQ (monitor.readout.getButtonText(), "-10.0");
    EXPECT_DOUBLE_EQ (monitor.fader.getValue(), -10.0);
    EXPECT_EQ (phones.readout.getButtonText(), "out");
    EXPECT_FALSE (phones.fader.isVisible());
    EXPECT_FALSE (phones.mute.isVisible());

    sim.getWireRecord().clear();
    // The synchronous notification sends the write before setValue() returns, so no settle() is
    // needed here, unlike for the mute click below.
    monitor.fader.setValue (-20.0, juce::sendNotificationSync);
    // The register moves in half decibels from 192 at 0 dB: -20 dB is 192 - 40 = 152.
    EXPECT_EQ (heardStarting (sim, "write 40 = "), juce::StringArray ("write 40 = 152"));
    monitor.mute.triggerClick();
    settle();
    EXPECT_TRUE (monitor.mute.getToggleState());
    EXPECT_EQ (heardStarting (sim, "write 544 = ").size(), 2) << "bit 4, then bit 5";
    EXPECT_EQ (device (0)->GetRegister (REG_OUT_MUTE) & 0x30, 0x30);
}

namespace
{
/** The analyser page as a window of its own on the desktop, so that clicks reach it the way
    the system delivers them. */
MetersRTA& onScreen (MetersRTA& page)
{
    page.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    page.setVisible (true);
    return page;
}
} // namespace

TEST_F (AnalyserPage, PeakHoldAndFallSpeedButtonsTakeAMouseClick)
{
    addDevice();
    auto& rta = onScreen (analyserPage());

    struct Case
    {
        juce::TextButton& button;
        juce::TextButton& turnedOff;
        bool autoReset;
        int decayRate;
    };
    // State carries over from case to case, so each row gives both settings, including the one its
    // click leaves alone: Fast changes the rate to 3 while autoReset stays false from the first
    // row. The rates are 1 for slow, 2 for medium and 3 for fast.
    const Case cases[] = { { rta.manualButton, rta.autoButton, false, 2 },
                           { rta.fastButton, rta.mediumButton, false, 3 },
                           { rta.slowButton, rta.fastButton, false, 1 },
                           { rta.autoButton, rta.manualButton, true, 1 },
                           { rta.autoButton, rta.manualButton, true, 1 }, // a click on the one on keeps it on
                           { rta.mediumButton, rta.slowButton, true, 2 } };
    for (const auto& c : cases)
    {
        tavo::test::clickWithMouse (c.button);
        const auto where = "after a click on \"" + c.button.getButtonText() + "\"";
        EXPECT_TRUE (c.button.getToggleState()) << where;
        EXPECT_FALSE (c.turnedOff.getToggleState()) << where;
        EXPECT_EQ (getRtaBallistics().autoReset, c.autoReset) << where;
        EXPECT_EQ (getRtaBallistics().decayRate, c.decayRate) << where;
    }

    // One choice for the pages of every device: another device's page shows it, and the bands of
    // both pages fall at the rate chosen on either.
    addDevice();
    auto& second = onScreen (analyserPage (1));
    EXPECT_TRUE (second.mediumButton.getToggleState());
    tavo::test::clickWithMouse (second.fastButton);
    EXPECT_EQ (getRtaBallistics().decayRate, 3);
    for (auto* band : { &rta.leftBands[0], &second.rightBands[29] })
    {
        // One update with silence after a high level lowers the bar by the decay rate, here 3
        // rows, instead of dropping it to the bottom.
        band->setLevel (524284);
        band->setLevel (0);
        EXPECT_EQ (band->getLevelRow(), 3);
    }
}

TEST_F (AnalyserPage, SourceDialogClosedWithEscapeKeepsTheSourceAndAClickOnLineInChoosesIt)
{
    auto& sim = addDevice();
    auto& rta = onScreen (analyserPage());
    set (REG_RTA_SOURCE, 0x04); // Monitor Out
    rta.timerCallback();
    sim.getWireRecord().clear();

    // The dialog runs its modal loop inside the click; the user answers it from there.
    using tavo::test::whenDialogShows;
    // The answer has to be registered before the click, because clickWithMouse() does not return
    // until the dialog has closed.
    auto shown = whenDialogShows ("RTA Meter Source", [] (juce::DialogWindow& dialog)
                                  { EXPECT_TRUE (tavo::test::pressKey (dialog, juce::KeyPress (juce::KeyPress::escapeKey))); });
    tavo::test::clickWithMouse (rta.sourceButton);
    // Without this check the cancel expectations would also pass if no dialog had opened.
    ASSERT_TRUE (*shown);
    EXPECT_EQ (tavo::test::findDialog ("RTA Meter Source"), nullptr);
    EXPECT_EQ (rta.sourceButton.getButtonText(), "Monitor Out");
    // Register value 0x04 belongs to port 3, which the cancel must leave selected.
    EXPECT_EQ (rta.getSelectedSource(), 3);
    EXPECT_TRUE (heardStarting (sim, "write 21 = ").isEmpty()) << "a cancel sends nothing";

    // Line In is port 0, the value a closed dialog returns: a click on it is still a choice.
    shown = whenDialogShows ("RTA Meter Source", [] (juce::DialogWindow& dialog)
                             {
                                 if (auto* popup = dynamic_cast<PopupMeterSource*> (dialog.getContentComponent()))
                                     tavo::test::clickWithMouse (popup->buttons[0]);
                             });
    tavo::test::clickWithMouse (rta.sourceButton);
    ASSERT_TRUE (*shown);
    EXPECT_EQ (rta.sourceButton.getButtonText(), "Line In");
    // 32 is 0x20, the value that reads back as Line In.
    EXPECT_EQ (heardStarting (sim, "write 21 = "), juce::StringArray ("write 21 = 32"));
}

TEST_F (AnalyserPage, ScaleFromTheSettingsIsKeptToTheStepsTheButtonsReach)
{
    addDevice();
    auto& rta = analyserPage();

    struct Case
    {
        const char* stored;
        int scale;
    };
    // Stored text is rounded to the nearest multiple of 3 and kept within 0 to 30: 7 gives 6, 8
    // gives 9, and 31 stops at 30. Numbers too large for an int end at 30 as well, and text
    // without a number gives 0.
    const Case cases[] = { { "2147483647", 30 }, { "99999999999", 30 }, { "31", 30 }, { "-2147483648", 0 },
                           { "-3", 0 }, { "7", 6 }, { "8", 9 }, { "27", 27 }, { "junk", 0 } };
    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue ("RTAScale", c.stored);
        rta.restoreSettings (settings);
        EXPECT_EQ (rta.getScale(), c.scale) << "stored " << c.stored;
        EXPECT_EQ (rta.plusButton.getTooltip(), juce::String (c.scale) + "dB") << "stored " << c.stored;
    }

    // At the top of the range a full-scale band still lights the whole bar.
    set (REG_RTA_BANDS, 0xFF);
    set (REG_RTA_BANDS + 1, 0xFF);
    juce::PropertySet settings;
    settings.setValue ("RTAScale", "2147483647");
    rta.restoreSettings (settings);
    // With 30 dB of gain on a band already at full scale, the result lies far above the top and
    // has to be held at row 0.
    rta.timerCallback();
    EXPECT_EQ (rta.leftBands[0].getLevelRow(), 0);
}
