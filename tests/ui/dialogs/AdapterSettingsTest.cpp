/*
 * Drives the adapter dialog over a virtual mixer driver and checks what it shows, what it writes
 * back and which result it leaves. A test stores one configuration word per card with addAdapter,
 * then open() builds the mixer API and the dialog on that driver, and clicks go to the dialog's
 * own buttons. Outcomes are read from the dialog's records or straight from the driver, so a value
 * that is shown but not stored is noticed.
 */
#include "devices/links/pcie/CMixerAPI.h"
#include "platform/xkmixer/VirtualXkMixer.h"
#include "ui/dialogs/AdapterSettings.h"

#include <gtest/gtest.h>

namespace
{
constexpr int line = CMixerAPI::lineCard, wordControl = CMixerAPI::controlCardSetting;

juce::uint32 word (int order, int channels, juce::uint32 extra = 0)
{
    // The order fills the low byte and the channel count the next one: word (1, 8, 1u << 20) is
    // 0x1 | 0x800 | 0x100000 = 0x100801.
    return (juce::uint32) order | (juce::uint32) channels << 8 | extra;
}

/** A virtual mixer driver with adapters on it, and the dialog over it. */
class AdapterSettingsTest : public ::testing::Test
{
protected:
    void addAdapter (int card, juce::uint16 kind, juce::uint32 configuration, int driverMajor = 3)
    {
        driver.addCard (card, kind);
        driver.setControl (card, line, CMixerAPI::controlKind, kind);
        driver.setControl (card, line, wordControl, configuration);
        // The major version belongs in the top byte, so 3 is stored as 0x03000000.
        driver.setControl (card, line, CMixerAPI::controlDriverVersion, (juce::uint32) driverMajor << 24);
    }

    AdapterSettings& open()
    {
        mixer = std::make_unique<CMixerAPI> (driver);
        mixer->OpenDriver();
        dialog = std::make_unique<AdapterSettings> (*mixer);
        // Drops the requests made while opening, so that controlWrites() counts just what the
        // clicks cause.
        driver.clearRequests();
        return *dialog;
    }

    juce::uint32 storedWord (int card) const
    {
        juce::uint32 value = 0;
        driver.getControl (card, line, wordControl, value);
        return value;
    }

    /** Control writes the driver was asked for since the dialog opened. */
    int controlWrites() const
    {
        int n = 0;
        for (const auto& r : driver.getRequests())
            n += r.code == 0x001D8C44 ? 1 : 0;
        return n;
    }

    // triggerClick() only posts a message. Running the message loop for 10 ms delivers it, so the
    // click has taken effect when this returns.
    static void click (juce::Button& b) { b.triggerClick(); juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    // Members are destroyed in reverse order: the dialog goes before the mixer API it refers to,
    // and that before the driver. Keep this order of declaration.
    tavo::VirtualXkMixer driver;
    std::unique_ptr<CMixerAPI> mixer;
    std::unique_ptr<AdapterSettings> dialog;
};

constexpr juce::uint16 pcieCard = 0x28, thunderbolt = 0x3114, smallCard = 51;
} // namespace

TEST_F (AdapterSettingsTest, MovingTheSecondAdapterUpTradesPlacesAndKeepsItSelected)
{
    addAdapter (0, pcieCard, word (0, 16));
    addAdapter (1, thunderbolt, word (1, 8, 1u << 20));
    auto& d = open();
    ASSERT_EQ (d.getSelected(), 0) << "the first adapter is selected at first";
    EXPECT_FALSE (d.moveUpButton.isEnabled());
    EXPECT_FALSE (d.positionButtons[2].isVisible()) << "positions without an adapter are hidden";

    click (d.positionButtons[1]);
    ASSERT_EQ (d.getSelected(), 1);
    click (d.moveUpButton);

    // Records stay at their card's index and trade only their order values, while the position
    // buttons are sorted by order. The selection is a record index: it stays 1, yet the lit button
    // changes from position 1 to position 0.
    EXPECT_EQ (d.getRecords()[1].order, 0);
    EXPECT_EQ (d.getRecords()[0].order, 1);
    EXPECT_TRUE (d.positionButtons[0].getButtonText().startsWith ("1: " + d.getRecords()[1].name)) << d.positionButtons[0].getButtonText();
    EXPECT_TRUE (d.positionButtons[1].getButtonText().startsWith ("2: " + d.getRecords()[0].name)) << d.positionButtons[1].getButtonText();
    EXPECT_EQ (d.getSelected(), 1);
    EXPECT_TRUE (d.positionButtons[0].getToggleState());
    EXPECT_FALSE (d.positionButtons[1].getToggleState());
    EXPECT_TRUE (d.getRecords()[1].via.startsWith ("Thunderbolt (")) << d.getRecords()[1].via;
}

TEST_F (AdapterSettingsTest, ChannelTogglesFollowTheAdapterAndAutoMode)
{
    addAdapter (0, smallCard, word (0, 8));
    addAdapter (1, thunderbolt, word (1, 16)); // fixed bit clear: Auto on
    auto& d = open();

    // A 16-channel adapter offers no 24- and 32-channel modes, and no Auto.
    EXPECT_TRUE (d.channelButtons[3].isVisible());
    EXPECT_FALSE (d.channelButtons[4].isVisible());
    EXPECT_FALSE (d.channelButtons[5].isVisible());
    EXPECT_FALSE (d.autoButton.isEnabled());
    // Index 2 is the 8-channel mode and index 3 the 16-channel one; 4 and 5 are the 24- and
    // 32-channel modes checked above.
    EXPECT_TRUE (d.channelButtons[2].getToggleState());

    click (d.positionButtons[1]);
    EXPECT_TRUE (d.autoButton.isEnabled());
    EXPECT_TRUE (d.autoButton.getToggleState());
    // Auto is the inverse of bit 20: word (1, 16) is 0x1001, with that bit clear. Auto blanks the
    // channel buttons but keeps the mode 16, which is why switching it off below lights index 3.
    for (auto& b : d.channelButtons)
        EXPECT_TRUE (! b.isEnabled() && ! b.getToggleState()) << b.getButtonText();

    click (d.autoButton); // off: the stored mode shows again
    EXPECT_FALSE (d.autoButton.getToggleState());
    EXPECT_TRUE (d.channelButtons[3].isEnabled() && d.channelButtons[3].getToggleState());

    click (d.autoButton); // on again: all cleared
    for (auto& b : d.channelButtons)
        EXPECT_TRUE (! b.isEnabled() && ! b.getToggleState()) << b.getButtonText();
}

TEST_F (AdapterSettingsTest, DeviceChannelModeNeedsDriverThreeAndEightChannels)
{
    struct Case
    {
        int driverMajor, channels;
        bool shown;
    };
    // The second case fails on channels alone and the third on the driver alone, so each condition
    // is tested by itself. The passes share one driver, and addAdapter writes card 0's controls
    // again before each new dialog.
    for (const auto& c : { Case { 3, 8, true }, Case { 3, 4, false }, Case { 2, 16, false } })
    {
        SCOPED_TRACE ("driver " + std::to_string (c.driverMajor) + ", " + std::to_string (c.channels) + " channels");
        addAdapter (0, pcieCard, word (0, c.channels, 1u << 17), c.driverMajor);
        auto& d = open();
        EXPECT_EQ (d.deviceChannelGroup.isVisible(), c.shown);
        EXPECT_EQ (d.deviceChannelButtons[1].isVisible(), c.shown);
        if (c.shown)
        {
            EXPECT_TRUE (d.deviceChannelButtons[1].getToggleState()) << "bit 17 reads as the 8-channel device mode";
        }
    }
}

TEST_F (AdapterSettingsTest, SaveWritesOnlyChangedWordsAndCtrlReturnsAdaptersToTheDriversDefaults)
{
    addAdapter (0, pcieCard, word (0, 16, 7u << 28));
    addAdapter (1, thunderbolt, word (1, 8, 1u << 20));
    // The low byte holds the 12 and the next byte the 11, giving 0x0B0C.
    driver.setControl (0, line, CMixerAPI::controlFirmware, 12 | 11 << 8); // firmware 12.11 takes a word
    {
        auto& d = open();
        click (d.saveButton);
        // Save leaves 2, the restart button 3 and Cancel 1.
        EXPECT_EQ (d.getResult(), 2);
        EXPECT_EQ (controlWrites(), 0) << "nothing changed, nothing written";
        EXPECT_EQ (storedWord (0), word (0, 16, 7u << 28)) << "unchanged; the upper bits kept";
        EXPECT_EQ (storedWord (1), word (1, 8, 1u << 20));
    }
    {
        // The driver outlives each dialog, so this one starts from the words the block before left
        // in it.
        auto& d = open();
        click (d.channelButtons[1]); // adapter 0: 4 channels
        click (d.positionButtons[1]);
        click (d.autoButton);        // adapter 1: Auto on, so no fixed bit
        click (d.restartButton);
        EXPECT_EQ (d.getResult(), 3);
        // Only the channel byte changes: 0x70001000 becomes 0x70000400, with the top bits carried
        // over.
        EXPECT_EQ (storedWord (0), word (0, 4, 7u << 28));
        EXPECT_EQ (storedWord (1), word (1, 8));
    }
    {
        auto& d = open();
        // The modifier state is global to JUCE. It has to be set until click() has delivered the
        // message, and cleared afterwards so that later clicks count as plain ones.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
        click (d.saveButton);
        juce::ModifierKeys::currentModifiers = {};
        EXPECT_EQ (storedWord (0), AdapterRecords::unconfigured);
        EXPECT_EQ (storedWord (1), AdapterRecords::unconfigured);
    }
    {
        auto& d = open(); // unconfigured adapters read with the defaults
        EXPECT_EQ (d.getRecords()[1].order, 1);
        EXPECT_EQ (d.getRecords()[1].channelMode, 16);
        EXPECT_FALSE (d.getRecords()[1].configurable);
    }
}

TEST_F (AdapterSettingsTest, CancelWritesNothingAndAnOldPcieCardTakesNoWord)
{
    addAdapter (0, pcieCard, AdapterRecords::unconfigured);
    driver.setControl (0, line, CMixerAPI::controlFirmware, 12 | 10 << 8); // 12.10: too old
    auto& d = open();
    click (d.channelButtons[0]);
    click (d.cancelButton);
    EXPECT_EQ (d.getResult(), 1);
    // Save is pressed on the same dialog after Cancel, so that the firmware rule is tested too: at
    // 12.10 the word stays unconfigured, one minor version below the card that accepts one in the
    // test above.
    click (d.saveButton);
    EXPECT_EQ (storedWord (0), AdapterRecords::unconfigured) << "a card whose firmware cannot take a word gets none";
}

TEST_F (AdapterSettingsTest, ChoosingAnAdapterAsksItsConverterToIdentifyWhereTheModelCan)
{
    addAdapter (0, 9748, word (0, 16));     // a converter on Thunderbolt: always
    addAdapter (1, pcieCard, word (1, 16)); // a PCIe card: only with a Zenith behind it
    addAdapter (2, pcieCard, word (2, 16));
    driver.setControl (2, CMixerAPI::lineConverter, CMixerAPI::controlKind, 0x26);
    auto& d = open();

    // Position 0 is already selected when the dialog opens, so its case also shows that choosing
    // the current adapter again sends the pulse.
    for (auto [position, writes] : { std::pair { 0, 2 }, std::pair { 1, 0 }, std::pair { 2, 2 } })
    {
        SCOPED_TRACE ("position " + std::to_string (position));
        driver.clearRequests();
        click (d.positionButtons[position]);
        EXPECT_EQ (d.getSelected(), position);
        EXPECT_EQ (controlWrites(), writes) << "the identify pulse is a write of 1, then of 0";
        // Preset to 1 to tell the cases apart: after a pulse the control reads 0, while for the
        // card that gets no write the 1 is still there.
        juce::uint32 pulse = 1;
        driver.getControl (position, CMixerAPI::lineConverter, CMixerAPI::controlIdentify, pulse);
        EXPECT_EQ (pulse, writes > 0 ? 0u : 1u);
    }
}

TEST_F (AdapterSettingsTest, NoAdapterSelectsNothingAndHidesEveryPosition)
{
    auto& d = open();
    // With no records the selection is -1, which the move and save handlers have to cope with.
    EXPECT_EQ (d.getSelected(), -1);
    for (auto& b : d.positionButtons)
        EXPECT_FALSE (b.isVisible());
    click (d.moveDownButton); // nothing to move, nothing breaks
    click (d.saveButton);
    EXPECT_EQ (d.getResult(), 2);
}
