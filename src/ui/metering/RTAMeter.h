#pragma once

#include "ui/metering/RtaBallistics.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One frequency band of the analyser: a column of 2-pixel rows, 48 dB from top to bottom, lit
    with a red-yellow-green-blue gradient from the bar top down, and a falling peak marker. Fed one
    level per update; the fall speed and the peak's auto-reset come from the ballistics it follows. */
class RTAMeter : public juce::Component
{
public:
    RTAMeter();

    /** Band level, 0 .. 0x7FFFF full scale. */
    void setLevel (juce::uint32 level);
    /** The marker jumps to the bar top and holds for a while before it falls. */
    void resetPeak();

    void paint (juce::Graphics&) override;
    void resized() override;

    int getRows() const noexcept { return rows; }
    int getLevelRow() const noexcept { return level; } // dark rows from the top
    int getPeakRow() const noexcept { return peak; }   // rows when there is no marker

    /** The ballistics to follow from the next update (the defaults until then); they must
        outlive the band. */
    void follow (const RtaBallistics& shared) noexcept { ballistics = &shared; }

protected:
    /** Marks an area for repainting; tests override it to see the dirty areas. */
    virtual void invalidate (juce::Rectangle<int> area) { repaint (area); }

private:
    static constexpr RtaBallistics defaults {};
    const RtaBallistics* ballistics = &defaults;
    int rows = 0;
    float dbPerRow = 0.0f;
    int level = 0, previous = 0, peak = 0, holdCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RTAMeter)
};
