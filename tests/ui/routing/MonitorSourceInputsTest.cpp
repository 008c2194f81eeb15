/*
 * Checks the input strips of the routing page in both directions: gestures become register writes,
 * and register values become fader, knob, mute and readout states. A test opens a page, acts with
 * drag or click, and compares the writes with what heard() returns, which covers the time since it
 * was last called. In the other direction deviceSets changes the device and the controls follow at
 * the next refresh. Strips and sources are numbered differently: strips 0 and 1 are sources 0 and
 * 1, but strip 2 is source 6.
 */
#include "RoutingPageFixture.h"

#include "devices/protocol/RegisterMap.h"

namespace
{
// An output's mix is a row of 32 gain registers, one per source: output 1, source 6 is
// REG_MIX_VOLUME + 38.
constexpr int gainAt (int output, int source) { return REG_MIX_VOLUME + 32 * output + source; }
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::ctrlModifier);

using Sources = RoutingPage;
} // namespace

TEST_F (Sources, TheFaderAtItsBottomSendsOffToBothOutputsAndReadsBackAsOff)
{
    open();
    drag (inputs().fader (0), 0, 1000);

    // Line In is a linked pair: both of its sources go off in both outputs of the selected pair.
    EXPECT_EQ (heard(), lines ({ write (gainAt (0, 0), 216), write (gainAt (1, 0), 216),
                                             write (gainAt (0, 1), 216), write (gainAt (1, 1), 216) }));
    refresh();
    EXPECT_EQ (inputs().readout (0).getButtonText(), "off");
    EXPECT_EQ (inputs().fader (0).getValue(), -60.0);
    EXPECT_EQ (inputs().readout (1).getButtonText(), "off");
}

TEST_F (Sources, TheKnobAtEitherEndSendsTheFarSideOffAndTheNearSideAtTheFaderLevel)
{
    struct Case
    {
        float dx;
        double knob;
        int left, right;
    };
    // A gain code is half a decibel, counted down from 12 dB at code 0, so 24 is 0 dB; 216 is off.
    // The long drags pin the knob at its ends, where the near side keeps 24.
    const Case cases[] = { { -1000.0f, -128.0, 24, 216 }, { 1000.0f, 128.0, 216, 24 } };

    for (const auto& c : cases)
    {
        open();
        deviceSets (gainAt (0, 6), 24); // Digital In left at 0 dB in the middle
        deviceSets (gainAt (1, 6), 24);
        refresh();
        // Unlinked, so that strip 3 does not follow the knob and add two more writes.
        inputs().setLinkMask (0);
        drag (inputs().pan (2), c.dx, 0);
        EXPECT_EQ (inputs().pan (2).getValue(), c.knob);
        EXPECT_EQ (heard(), lines ({ write (gainAt (0, 6), c.left), write (gainAt (1, 6), c.right) })) << c.knob;
    }
}

TEST_F (Sources, ALinkedPairMirrorsTheKnobAndAnUnlinkedOneDoesNot)
{
    open();
    for (int output = 0; output < 2; ++output)
        for (int source = 6; source < 8; ++source)
            deviceSets (gainAt (output, source), 24);
    refresh();

    drag (inputs().pan (2), -40, 0);
    const double moved = inputs().pan (2).getValue();
    // A knob that had not moved would pass the mirror check below, since 0 equals -0.
    ASSERT_LT (moved, 0.0);
    EXPECT_EQ (inputs().pan (3).getValue(), -moved);
    EXPECT_EQ (heard().size(), 4) << "both strips send both sides";

    // With the link gone strip 3 keeps its earlier position, and the writes drop from four to the
    // two outputs of strip 2.
    inputs().setLinkMask (0);
    drag (inputs().pan (2), -40, 0);
    EXPECT_EQ (inputs().pan (3).getValue(), -moved);
    EXPECT_EQ (heard().size(), 2);
}

TEST_F (Sources, CtrlDragOnOneFaderSetsEveryStripVisibleOrNot)
{
    open();
    ASSERT_FALSE (inputs().fader (27).isVisible()) << "Play 15+16 is hidden without the XBay lines";
    drag (inputs().fader (0), 0, 1000, ctrl);

    const auto lines = heard();
    // The 32 sources less the four without a strip leave the 28 strips checked below.
    for (int source = 0; source < 32; ++source)
    {
        const bool fed = source < 2 || source >= 6; // 2..5 have no strip
        EXPECT_EQ (lines.contains (write (gainAt (0, source), 216)), fed) << "source " << source;
        EXPECT_EQ (lines.contains (write (gainAt (1, source), 216)), fed) << "source " << source;
    }
    for (int s = 0; s < 28; ++s)
        EXPECT_EQ (inputs().fader (s).getValue(), -60.0) << "strip " << s;
}

TEST_F (Sources, AMuteClickMutesTheSourceInBothOutputsAndShiftTakesTheUnlinkedPartnerAlong)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys held;
        std::vector<juce::String> expected;
    };
    // The mute bits of the second output start four registers after those of the first. Source 0
    // is bit 0 and source 1 is bit 1, so the partner's write carries both: 1 + 2 = 3.
    const Case cases[] = {
        { "plain click", {}, { write (256, 1), write (260, 1) } },
        { "Shift-click", shift, { write (256, 1), write (260, 1), write (256, 3), write (260, 3) } },
    };

    for (const auto& c : cases)
    {
        open();
        // Without the link, Shift alone accounts for the partner being muted.
        inputs().setLinkMask (0);
        click (inputs().mute (0), c.held);
        EXPECT_EQ (heard(), lines (c.expected)) << c.what;
        EXPECT_FALSE (inputs().mute (0).getToggleState()) << "the button waits for the device";
        refresh();
        EXPECT_TRUE (inputs().mute (0).getToggleState()) << c.what;
    }
}

TEST_F (Sources, TheRefreshShowsLevelAndBalanceOfTheSelectedPairsMix)
{
    struct Case
    {
        int leftCode, rightCode;
        double knob, fader;
        const char* tooltip;
        const char* readout;
    };
    // The fader shows the louder side and the knob the distance between the codes, with 192 codes
    // for a full turn to one side: 24/120 differ by 96, which gives 64 to the left.
    const Case cases[] = {
        // Codes above 216 (a damaged or foreign image) are off.
        { 216, 216, 0.0, -60.0, "", "off" },
        { 250, 250, 0.0, -60.0, "", "off" },
        { 24, 24, 0.0, 0.0, "Center", "0.0" },
        { 0, 0, 0.0, 12.0, "Center", "12.0" },
        { 24, 216, -128.0, 0.0, "-128L", "0.0" },
        { 216, 24, 128.0, 0.0, "128R", "0.0" },
        { 24, 120, -64.0, 0.0, "-64L", "0.0" },
        { 120, 24, 64.0, 0.0, "64R", "0.0" },
        { 255, 24, 128.0, 0.0, "128R", "0.0" },
    };

    open();
    for (const auto& c : cases)
    {
        deviceSets (gainAt (0, 6), c.leftCode); // Digital In left, strip 2
        deviceSets (gainAt (1, 6), c.rightCode);
        refresh();
        const auto label = juce::String (c.leftCode) + "/" + juce::String (c.rightCode);
        EXPECT_EQ (inputs().pan (2).getValue(), c.knob) << label;
        EXPECT_EQ (inputs().fader (2).getValue(), c.fader) << label;
        EXPECT_EQ (inputs().pan (2).getTooltip(), c.tooltip) << label;
        EXPECT_EQ (inputs().readout (2).getButtonText(), c.readout) << label;
    }
}

TEST_F (Sources, WhileAMouseButtonIsHeldOnlyMetersAndVisibilityFollowTheDevice)
{
    open();
    const auto before = inputs().readout (0).getButtonText();
    // The modifiers are global to JUCE, so this stands for a held button until it is cleared
    // below; left set, it would hold back later refreshes too.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    deviceSets (gainAt (0, 0), 100);
    deviceSets (256, 1);
    deviceSets (REG_METERS + 1, 0x40); // source 0 at full scale
    deviceSets (REG_ADAPTER_FLAGS, 0x81); // ADAT inputs appear
    refresh();

    EXPECT_EQ (inputs().readout (0).getButtonText(), before);
    EXPECT_EQ (inputs().fader (0).getValue(), 0.0);
    EXPECT_FALSE (inputs().mute (0).getToggleState());
    EXPECT_EQ (inputs().meter (0).getUnlitCount(), 0);
    EXPECT_TRUE (inputs().fader (4).isVisible());

    juce::ModifierKeys::currentModifiers = {};
    // The held-back values appear now: code 100 reads (24 - 100) / 2 = -38 dB.
    refresh();
    EXPECT_TRUE (inputs().mute (0).getToggleState());
    EXPECT_EQ (inputs().readout (0).getButtonText(), "-38.0");
}

TEST_F (Sources, TheMixShownAndWrittenIsTheOutputPairSelectedBelow)
{
    open();
    click (outputs().name (3)); // AES Out: device outputs 6 and 7
    EXPECT_EQ (inputs().getSelectedOutput(), 6);
    // Drops whatever was heard so far, so that the check below sees the drag alone.
    heard();
    drag (inputs().fader (2), 0, -1000);
    // The top of the fader is code 0, and the write goes to the row of output 7, not to that of
    // output 1.
    EXPECT_TRUE (heard().contains (write (gainAt (7, 6), 0)));
}
