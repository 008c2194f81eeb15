/*
 * Drives the analyser's band meter and the port popup without a page and checks the rows, toggle
 * states and texts that result. The meter has no clock here: a setLevel call is one update, so
 * decay and peak hold are counted in calls. A selector's port is set before the popup is built on
 * it, and clicks reach the popup through the message loop.
 */
#include "ui/metering/PopupMeterSource.h"
#include "ui/metering/RTAMeter.h"

#include <gtest/gtest.h>

namespace
{
/** A band as the analyser page places it: 192 rows of 0.25 dB. */
struct Band : RTAMeter
{
    Band() { setBounds (0, 0, 15, 384); }
    // Records the area, so a test can tell whether an update moved anything.
    void invalidate (juce::Rectangle<int> area) override { dirty.push_back (area); }
    std::vector<juce::Rectangle<int>> dirty;
};

struct Selector : MeterSelector
{
    int source = 2;
    int getSelectedSource() override { return source; }
};
} // namespace

TEST (RTAMeter, levelsMapToRowsOfAQuarterDecibelAndRisesAreImmediate)
{
    Band b;
    ASSERT_EQ (b.getRows(), 192);
    EXPECT_EQ (b.getLevelRow(), 192) << "empty after sizing";

    b.setLevel (524284); // full scale
    EXPECT_EQ (b.getLevelRow(), 0);
    EXPECT_EQ (b.getPeakRow(), 0);

    // Rows count down from the top: half scale is about 6 dB down, and 6 / 0.25 = 24.
    Band half;
    half.setLevel (0x7FFFF / 2); // -6 dB
    EXPECT_EQ (half.getLevelRow(), 24);

    Band empty;
    empty.setLevel (0);
    EXPECT_EQ (empty.getLevelRow(), 192);
    EXPECT_TRUE (empty.dirty.empty()) << "nothing moved, nothing repainted";
}

TEST (RTAMeter, theBarFallsByTheDecayRateAndTheMarkerHoldsThenFalls)
{
    for (int rate : { 1, 2, 3 })
    {
        SCOPED_TRACE ("decay rate " + std::to_string (rate));
        RtaBallistics ballistics;
        ballistics.decayRate = rate;
        Band b;
        b.follow (ballistics);
        b.setLevel (524284);
        // This zero moves the bar by the decay rate, not to the bottom, and is the first of the
        // 125 held updates; the 124 below complete them.
        b.setLevel (0);
        EXPECT_EQ (b.getLevelRow(), rate);
        for (int i = 0; i < 124; ++i)
            b.setLevel (0);
        EXPECT_EQ (b.getPeakRow(), 0) << "held for 125 updates";
        b.setLevel (0);
        EXPECT_EQ (b.getPeakRow(), 1) << "then it falls a row per update";
    }
}

TEST (RTAMeter, inManualModeMarkersStayUntilResetThenFall)
{
    RtaBallistics manual;
    manual.autoReset = false;
    Band b;
    b.follow (manual);
    b.setLevel (524284);
    // 300 zeros outlast the 125-update hold and the bar's 192 rows, so a marker still at row 0 is
    // held by manual mode.
    for (int i = 0; i < 300; ++i)
        b.setLevel (0);
    EXPECT_EQ (b.getPeakRow(), 0);
    EXPECT_EQ (b.getLevelRow(), 192);

    b.resetPeak();
    EXPECT_EQ (b.getPeakRow(), 192) << "the marker jumps to the bar top";
    b.setLevel (524284);
    b.resetPeak();
    b.setLevel (0);
    EXPECT_EQ (b.getPeakRow(), 1) << "after a reset the marker falls at once";
}

TEST (PopupMeterSource, showsTheCurrentPortAndNoneForPlayAndRecordPairs)
{
    Selector selector;
    for (int source : { 0, 9, 15, 16, 31 })
    {
        SCOPED_TRACE ("source " + std::to_string (source));
        selector.source = source;
        PopupMeterSource popup (&selector);
        EXPECT_EQ (popup.getSelectedIndex(), source);
        // Stays -1 if no button is lit, as expected for sources 16 and 31: the buttons cover 0 to
        // 15.
        int on = -1;
        for (int i = 0; i < 16; ++i)
            if (popup.buttons[i].getToggleState())
                on = i;
        EXPECT_EQ (on, source < 16 ? source : -1);
    }
    PopupMeterSource withoutSelector (nullptr);
    EXPECT_TRUE (withoutSelector.buttons[2].getToggleState());
    EXPECT_EQ (withoutSelector.buttons[8].getButtonText(), "1&2");
}

TEST (PopupMeterSource, aClickOnTheChosenPortStillChoosesIt)
{
    Selector selector;
    selector.source = 3;
    PopupMeterSource popup (&selector);
    popup.buttons[3].triggerClick();
    popup.buttons[12].triggerClick();
    // triggerClick posts a message, so neither click takes effect until this loop runs; the later
    // one, 12, decides.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (popup.getSelectedIndex(), 12);
    EXPECT_TRUE (popup.buttons[12].getToggleState());
    EXPECT_FALSE (popup.buttons[3].getToggleState());
}
