/*
 * Checks the output strips of the routing page: volumes, mutes, dims, groups, links, keys and
 * meters. Gestures are compared with the register writes they cause, and register values set by
 * deviceSets with what the strips show after a refresh. The selected pair, the links and the
 * analog or digital mode are state of the page that carries over from one gesture to the next, so
 * the order of steps within a test matters, and tests open a fresh page where they need a clean
 * start.
 */
#include "RoutingPageFixture.h"

#include "devices/protocol/RegisterMap.h"

namespace
{
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::ctrlModifier);
// These are pair indices. A pair has two strips, so its left strip is 2 * pair and its right one 2
// * pair + 1; Group B is the pair after groupA.
constexpr int monitorOut = 1, phones = 2, groupA = 18;

using Outputs = RoutingPage;
} // namespace

TEST_F (Outputs, TheDigitalFadersBottomIsOffAndTheAnalogOneStopsHalfADbAbove)
{
    open();
    drag (outputs().fader (0), 0, 1000);
    EXPECT_EQ (heard(), lines ({ write (REG_OUT_VOLUME, 216), write (REG_OUT_VOLUME + 1, 216) }));
    refresh();
    EXPECT_EQ (outputs().readout (0).getButtonText(), "off");

    // Monitor Out: the first touch only selects the pair, the next one sets the attenuator.
    drag (outputs().fader (2 * monitorOut), 0, 1000);
    // The drag moved the fader on screen but sent nothing, so the refresh below has to bring it
    // back to the device's level.
    EXPECT_EQ (outputs().getSelectedPair(), monitorOut);
    EXPECT_TRUE (heard().isEmpty());
    refresh();
    EXPECT_EQ (outputs().fader (2 * monitorOut).getValue(), -20.0) << "back to the device's level";
    drag (outputs().fader (2 * monitorOut), 0, 1000);
    // One register serves both sides of the analog pair, so a linked drag is a single write. Its
    // value 1 is half a decibel above the fader's minimum of -96.
    EXPECT_EQ (heard(), lines ({ write (REG_MONITOR_LEVEL, 1) }));
    EXPECT_EQ (outputs().readout (2 * monitorOut + 1).getButtonText(), "-95.5");
}

TEST_F (Outputs, VolumeCodesReadBackAsLevelsWithBoostsAtZeroAndDamagedCodesOff)
{
    struct Case
    {
        int code;
        const char* readout;
        double fader;
    };
    // Codes count half decibels down from 0 dB at 24, so 168 is (24 - 168) / 2 = -72. Lower codes
    // would be boosts, which this fader cannot show, and it stays at 0. From 216 the readout says
    // off while the fader rests at its minimum.
    const Case cases[] = { { 24, "0.0", 0.0 }, { 10, "0.0", 0.0 }, { 0, "0.0", 0.0 }, { 25, "-0.5", -0.5 },
                           { 168, "-72.0", -72.0 }, { 216, "off", -72.0 }, { 240, "off", -72.0 } };
    open();
    for (const auto& c : cases)
    {
        deviceSets (REG_OUT_VOLUME + 6, c.code); // AES Out left
        refresh();
        EXPECT_EQ (outputs().readout (6).getButtonText(), c.readout) << c.code;
        EXPECT_EQ (outputs().fader (6).getValue(), c.fader) << c.code;
    }
}

TEST_F (Outputs, JoiningGroupAClearsThePairsGroupBFirst)
{
    open();
    deviceSets (REG_OUTPUT_GROUPS, 3);
    deviceSets (REG_OUT_BITS + 1, 0x01); // Line Out in Group B
    refresh();
    ASSERT_NE (outputs().groupButton (0, 0), nullptr);
    ASSERT_TRUE (outputs().groupButton (0, 0)->isVisible());
    ASSERT_TRUE (outputs().groupButton (1, 0)->getToggleState());

    click (*outputs().groupButton (0, 0));
    // The order matters: Group B's bit is cleared before Group A's is set, so the device never
    // sees the pair in both groups.
    EXPECT_EQ (heard(), lines ({ write (REG_OUT_BITS + 1, 0), write (REG_OUT_BITS, 1) }));
    EXPECT_TRUE (outputs().groupButton (0, 0)->getToggleState());
    EXPECT_FALSE (outputs().groupButton (1, 0)->getToggleState());
}

TEST_F (Outputs, GroupPairsAndTheirAssignmentRowsFollowTheEnables)
{
    struct Case
    {
        int enables;
        bool groupA, groupB, rowA, rowB;
        int height;
    };
    // An enabled group adds an assignment row of 19 pixels: 265, 284, 303. The 24 is the same in
    // the three cases.
    const Case cases[] = { { 0, false, false, false, false, 265 + 24 }, { 1, true, false, true, false, 284 + 24 },
                           { 3, true, true, true, true, 303 + 24 } };
    open();
    for (const auto& c : cases)
    {
        deviceSets (REG_OUTPUT_GROUPS, c.enables);
        refresh();
        EXPECT_EQ (outputs().isPairShown (groupA), c.groupA) << c.enables;
        EXPECT_EQ (outputs().isPairShown (groupA + 1), c.groupB) << c.enables;
        EXPECT_EQ (outputs().groupButton (0, 3)->isVisible(), c.rowA) << c.enables;
        EXPECT_EQ (outputs().groupButton (1, 3)->isVisible(), c.rowB) << c.enables;
        EXPECT_EQ (outputs().getHeight(), c.height) << c.enables;
        // The names are the bottom row, with two pixels below them, so they must move down as the
        // assignment rows appear.
        EXPECT_EQ (outputs().name (3).getBottom() + 2, c.height) << c.enables;
    }

    // A board before revision 4 has no groups, whatever register 551 says.
    Identity old;
    old.boardRevision = 3;
    open (old);
    deviceSets (REG_OUTPUT_GROUPS, 3);
    refresh();
    EXPECT_FALSE (outputs().isPairShown (groupA));
    EXPECT_FALSE (outputs().groupButton (0, 0)->isVisible());
    // With no assignment rows the names move up to where they would be with both groups disabled,
    // although the register enables both.
    EXPECT_EQ (outputs().name (0).getY(), 263);
}

TEST_F (Outputs, CtrlDragSetsEveryOutputOfThePairsButAGroupFaderOnlyItsOwn)
{
    open();
    deviceSets (REG_OUTPUT_GROUPS, 3);
    refresh();
    drag (outputs().fader (2 * groupA), 0, 1000, ctrl);
    EXPECT_EQ (heard(), lines ({ write (548, 216), write (549, 216) }));

    // Taken before the Ctrl-drag, because the analog pair's fader shows its attenuator and must
    // not follow the volume writes.
    const double monitorLevel = outputs().fader (2 * monitorOut).getValue();
    drag (outputs().fader (0), 0, 1000, ctrl);
    // The check above already took the group fader's writes, so a write to 548 in this list could
    // come only from the second drag.
    const auto lines = heard();
    for (int ch = 0; ch < 32; ++ch)
        EXPECT_TRUE (lines.contains (write (REG_OUT_VOLUME + ch, 216))) << "channel " << ch;
    EXPECT_FALSE (lines.contains (write (548, 216)));
    EXPECT_EQ (outputs().fader (2 * monitorOut).getValue(), monitorLevel) << "an analog pair's faders stay";
    EXPECT_EQ (outputs().fader (2 * 3).getValue(), -72.0);
}

TEST_F (Outputs, MonitorOutSwitchedToDigitalUsesItsVolumeRegistersAndBackToAnalogIsLinkedAgain)
{
    open();
    auto& button = *outputs().analogButton (monitorOut);
    click (button);
    EXPECT_EQ (button.getButtonText(), "Digital");
    EXPECT_EQ (outputs().fader (2 * monitorOut).getMinimum(), -72.0);

    click (outputs().linkButton (monitorOut));
    EXPECT_FALSE (outputs().isLinked (monitorOut));
    drag (outputs().fader (2 * monitorOut), 0, 1000);
    // Pair order is not channel order: Monitor Out is pair 1, but its left side is device output
    // 4. The list covers everything since the page opened, so neither the switch to digital nor
    // the unlinking sent a write.
    EXPECT_EQ (heard(), lines ({ write (REG_OUT_VOLUME + 4, 216) })) << "unlinked: one side only";

    click (button);
    EXPECT_EQ (button.getButtonText(), "Analog");
    EXPECT_TRUE (outputs().isLinked (monitorOut));
    EXPECT_EQ (outputs().fader (2 * monitorOut + 1).getMinimum(), -96.0);
    // The click tries to unlink the pair and must have no effect, as both sides share the one
    // attenuator register.
    click (outputs().linkButton (monitorOut));
    EXPECT_TRUE (outputs().isLinked (monitorOut)) << "an analog pair stays linked";
    // Dragging the right fader gives the same single write as the left one does.
    drag (outputs().fader (2 * monitorOut + 1), 0, 1000);
    EXPECT_EQ (heard(), lines ({ write (REG_MONITOR_LEVEL, 1) }));
}

TEST_F (Outputs, TheKeysMoveTheSelectionOverShownPairsAndWorkTheSelectedStrip)
{
    open();
    deviceSets (REG_ROUTING_FLAGS, 0); // no phones output
    refresh();
    ASSERT_FALSE (outputs().isPairShown (phones));

    struct Step
    {
        juce::KeyPress key;
        int selected;
        std::vector<juce::String> heard;
    };
    using K = juce::KeyPress;
    // The steps build on each other. The volume codes go to 25, then 31 with Page Down, six codes
    // or 3 dB lower, and back to 25 with Alt-Up. A linked mute or dim writes its byte once per
    // side, first with bit 0, then with both bits: 1, then 3.
    const Step steps[] = {
        { K (K::tabKey), monitorOut, {} },
        { K (K::rightKey), 3, {} }, // Phones is hidden
        { K (K::tabKey, juce::ModifierKeys::shiftModifier, 0), monitorOut, {} },
        { K (K::leftKey), 0, {} },
        { K (K::leftKey), 5, {} }, // wraps to the last shown pair
        { K (K::tabKey), 0, {} },
        { K (K::downKey), 0, { write (REG_OUT_VOLUME, 25), write (REG_OUT_VOLUME + 1, 25) } },
        { K (K::pageDownKey), 0, { write (REG_OUT_VOLUME, 31), write (REG_OUT_VOLUME + 1, 31) } },
        { K (K::upKey, juce::ModifierKeys::altModifier, 0), 0, { write (REG_OUT_VOLUME, 25), write (REG_OUT_VOLUME + 1, 25) } },
        { K ('m'), 0, { write (REG_OUT_MUTE, 1), write (REG_OUT_MUTE, 3) } },
        { K ('D'), 0, { write (REG_OUT_DIM, 1), write (REG_OUT_DIM, 3) } },
        { K ('l'), 0, {} },
    };
    for (const auto& step : steps)
    {
        EXPECT_TRUE (outputs().keyPressed (step.key)) << step.key.getTextDescription();
        EXPECT_EQ (outputs().getSelectedPair(), step.selected) << step.key.getTextDescription();
        EXPECT_EQ (heard(), lines (step.heard)) << step.key.getTextDescription();
    }
    // The last step, 'l', sent nothing; its effect is the lost link. Ctrl with a letter is
    // refused, so that the key can go on to another handler.
    EXPECT_FALSE (outputs().isLinked (0));
    EXPECT_FALSE (outputs().keyPressed (K ('m', juce::ModifierKeys::ctrlModifier, 0)));
}

TEST_F (Outputs, MuteAndDimFollowTheLinkShiftAndCtrl)
{
    struct Case
    {
        const char* what;
        bool linked;
        juce::ModifierKeys held;
        int muteByte, muteCount;
    };
    const Case cases[] = {
        { "linked pair", true, {}, 0x03, 2 },
        { "unlinked pair", false, {}, 0x01, 1 },
        { "unlinked pair with Shift", false, shift, 0x03, 2 },
    };
    for (const auto& c : cases)
    {
        open();
        outputs().setLinkMask (c.linked ? ~0u : 0u);
        click (outputs().mute (0), c.held);
        const auto lines = heard();
        EXPECT_EQ (lines.size(), c.muteCount) << c.what;
        // The sides share one byte and are written in turn, so the last write holds the final
        // state of both.
        EXPECT_EQ (lines[lines.size() - 1], write (REG_OUT_MUTE, c.muteByte)) << c.what;
    }

    open();
    click (*outputs().dim (6), ctrl);
    const auto lines = heard();
    // The low four bits are the two sides of the two group masters.
    EXPECT_TRUE (lines.contains (write (REG_OUT_DIM_HI, 0x0F))) << "the group masters too";
    EXPECT_FALSE (lines.contains (write (REG_OUT_DIM + 2, 1))) << "Record pairs have no dim";
    EXPECT_EQ (outputs().getSelectedPair(), 3) << "touching a pair selects it";
}

TEST_F (Outputs, WithRegister125Bit7EveryOutputMeterFallsToItsFloor)
{
    open();
    for (int ch = 0; ch < 16; ++ch)
        deviceSets (REG_METERS + 64 + 2 * ch + 1, 0x40);
    refresh();
    ASSERT_EQ (outputs().meter (0)->getUnlitCount(), 0);

    deviceSets (REG_ROUTING_FLAGS, 0x84);
    // The meters fall over several refreshes, not at once; 40 must be enough for the 66 segments
    // from full scale to the floor.
    for (int i = 0; i < 40; ++i)
        refresh();
    for (int s = 0; s < 12; ++s)
        EXPECT_EQ (outputs().meter (s)->getUnlitCount(), 66) << "strip " << s;
}
