#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The segmented peak meter of the routing strips: 2-pixel LED segments with a green body and a
    yellow top zone, a peak marker that holds and then falls, and a box on top counting clips.
    It has no timer: the panel feeds it one level and one clip flag per refresh, and the release,
    hold and clip timeout are counted in those updates and in repaints. Only the band of segments
    that changed is repainted. */
class LevelMeter : public juce::Component
{
public:
    LevelMeter();

    /** New peak level, 0 .. 0x7FFFF full scale (higher values read as full scale). */
    void setLevel (juce::uint32 level);

    /** Clip flag of the same update; call right after setLevel. */
    void setClip (bool clipped);

    void paint (juce::Graphics&) override;
    void resized() override;

    int getSegmentCount() const noexcept { return segmentCount; }
    /** Dark segments counted from the top; the rest are lit. */
    int getUnlitCount() const noexcept { return unlitCount; }
    /** Segment of the peak marker; the segment count when there is none. */
    int getPeakPosition() const noexcept { return peakPos; }
    int getHoldCount() const noexcept { return holdCount; }
    int getClipCount() const noexcept { return clipCount; }

protected:
    /** Marks an area for repainting. Benchmarks and tests override it to see the dirty areas. */
    virtual void invalidate (juce::Rectangle<int> area) { repaint (area); }

private:
    juce::Colour segmentColour (int segment, bool lit) const noexcept;
    void fillSegment (juce::Graphics&, int segment, bool lit);
    void paintFrame (juce::Graphics&, int w, int h);
    void paintClipBox (juce::Graphics&, int w);
    void paintPeakMarker (juce::Graphics&);

    juce::Colour currentColour { 0x00000000 };
    bool showClipBox = true;
    int clipBoxHeight = 16;
    juce::uint32 lastClipTime = 0;
    int segmentTop = 18;
    int clipCount = 0;
    bool vertical = true;
    int segmentCount = 0;
    int unlitCount = 0;
    int lastDrawnUnlit = 0;
    int yellowZone = 0;
    int holdCount = 0;
    int peakPos = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
