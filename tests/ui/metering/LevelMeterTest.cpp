#include "platform/MillisecondClock.h"
#include "support/Snapshot.h"
#include "ui/metering/LevelMeter.h"

#include <gtest/gtest.h>

using tavo::test::countPixels;
using tavo::test::sameColour;

namespace
{
constexpr juce::uint32 fullScale = 0x7FFFF;

// A meter as the routing strips place it (14 x 152: 66 segments) that records what it asks to repaint.
struct Meter : LevelMeter
{
    Meter() { setBounds (0, 0, 14, 152); }

    void invalidate (juce::Rectangle<int> area) override { dirty.push_back (area); }

    juce::Image snapshot() { return tavo::test::snapshot (*this); }

    std::vector<juce::Rectangle<int>> dirty;
};

int segmentRow (int segment) { return 18 + 2 * segment; }

bool isLit (juce::Colour c)
{
    return sameColour (c, juce::Colour (0xff00ff00)) || sameColour (c, juce::Colour (0xffffff00));
}

std::vector<int> litSegments (const juce::Image& image)
{
    std::vector<int> lit;
    for (int i = 0; i < 66; ++i)
        if (isLit (image.getPixelAt (7, segmentRow (i))))
            lit.push_back (i);
    return lit;
}

std::vector<int> range (int first, int end)
{
    std::vector<int> r;
    for (int i = first; i < end; ++i)
        r.push_back (i);
    return r;
}
} // namespace

TEST (LevelMeter, paintsFrameClipBoxAndSegmentsInTheirColours)
{
    Meter meter;
    meter.setLevel (0x2000); // between -39 and -36 dB: segments 62..65 lit
    auto image = meter.snapshot();
    tavo::test::keepSnapshot (image, "meter_-37dB");

    ASSERT_EQ (meter.getSegmentCount(), 66);
    EXPECT_EQ (litSegments (image), range (62, 66));

    const struct
    {
        int x, y;
        juce::uint32 colour;
    } pixels[] = {
        { 0, 0, 0xff000000 },  { 1, 1, 0xff464646 },  { 12, 1, 0xff464646 },  { 1, 5, 0xff2c2c2c },
        { 12, 5, 0xff2c2c2c }, { 5, 13, 0xff2c2c2c }, { 0, 15, 0xff4e4e4e },  { 13, 15, 0xff4e4e4e },
        { 5, 16, 0xff000000 }, { 1, 17, 0xff464646 }, { 12, 17, 0xff464646 }, { 1, 100, 0xff2c2c2c },
        { 12, 100, 0xff2c2c2c }, { 5, 149, 0xff2c2c2c }, { 5, 150, 0xff000000 }, { 0, 151, 0xff4e4e4e },
        { 13, 151, 0xff4e4e4e }, { 5, 19, 0xff000000 }, { 5, 147, 0xff000000 },
        // dark yellow zone (segments 0..13), dark green below, lit green at the bottom
        { 2, segmentRow (0), 0xff705000 }, { 11, segmentRow (13), 0xff705000 }, { 2, segmentRow (14), 0xff008000 },
        { 11, segmentRow (61), 0xff008000 }, { 2, segmentRow (62), 0xff00ff00 }, { 11, segmentRow (65), 0xff00ff00 },
    };

    for (auto& p : pixels)
        EXPECT_TRUE (sameColour (image.getPixelAt (p.x, p.y), juce::Colour (p.colour)))
            << p.x << "," << p.y << " is " << image.getPixelAt (p.x, p.y).toDisplayString (true);

    // The clip box without clips: a dark grey gradient.
    EXPECT_TRUE (sameColour (image.getPixelAt (5, 2), juce::Colour (0xff2f2f2f), 3));
    EXPECT_TRUE (sameColour (image.getPixelAt (5, 12), juce::Colour (0xff202020), 3));
}

TEST (LevelMeter, levelsLightTheSegmentsFromTheFirstThresholdReached)
{
    const struct
    {
        juce::uint32 level;
        std::vector<int> lit;
    } cases[] = { { fullScale, range (0, 66) }, { 0x80000, range (0, 66) }, { 0x78D70, range (1, 66) }, { 0, {} } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        Meter meter;
        meter.setLevel (c.level);
        auto image = meter.snapshot();
        tavo::test::keepSnapshot (image, "meter_level_" + juce::String::toHexString ((int) c.level));

        EXPECT_EQ (meter.getUnlitCount(), 66 - (int) c.lit.size());
        EXPECT_EQ (litSegments (image), c.lit);
    }
}

TEST (LevelMeter, afterFullScaleTheBarFallsTwoSegmentsPerUpdateAndTheMarkerHoldsThenFallsPerRepaint)
{
    Meter meter;
    meter.setLevel (fullScale);
    meter.snapshot();

    for (int update = 1; update <= 62; ++update)
    {
        SCOPED_TRACE (update);
        meter.setLevel (0);
        auto image = meter.snapshot();

        const int dark = juce::jmin (66, 2 * update);
        EXPECT_EQ (meter.getUnlitCount(), dark);

        auto expected = range (dark, 66);
        if (dark > 0)
            expected.insert (expected.begin(), 0); // the held marker at the top
        EXPECT_EQ (litSegments (image), expected);

        if (update == 33)
            tavo::test::keepSnapshot (image, "meter_fall_empty_marker_held");
    }

    // From the 63rd update below the peak the marker falls one segment with every repaint.
    meter.setLevel (0);
    EXPECT_EQ (litSegments (meter.snapshot()), std::vector<int> { 1 });
    EXPECT_EQ (litSegments (meter.snapshot()), std::vector<int> { 2 });
    meter.setLevel (0);
    auto falling = meter.snapshot();
    tavo::test::keepSnapshot (falling, "meter_marker_falling");
    EXPECT_EQ (litSegments (falling), std::vector<int> { 3 });

    for (int i = 4; i < 66; ++i)
        meter.snapshot();
    EXPECT_EQ (meter.getPeakPosition(), 65);

    // Past the bottom the marker is gone and the hold starts over.
    EXPECT_TRUE (litSegments (meter.snapshot()).empty());
    EXPECT_EQ (meter.getPeakPosition(), 66);
    EXPECT_EQ (meter.getHoldCount(), 0);
}

TEST (LevelMeter, repaintsOnlyTheBandThatChanged)
{
    Meter meter;

    meter.setLevel (0);
    EXPECT_TRUE (meter.dirty.empty()) << "silence on an empty meter changes nothing";

    meter.setLevel (fullScale);
    meter.snapshot();
    meter.setLevel (0);
    meter.snapshot();
    meter.setLevel (0x2000);
    meter.snapshot();
    meter.setLevel (0x2000);

    // Each band runs from the row above the held marker (segment 0) down to the lower bar top.
    const std::vector<juce::Rectangle<int>> expected = {
        { 1, 16, 12, 134 }, // rise to full scale: down to the old bar top, the bottom
        { 1, 16, 12, 6 },   // first fall: down to segment 2
        { 1, 16, 12, 10 },  // falling on towards 62: down to segment 4
        { 1, 16, 12, 14 },  // down to segment 6
    };
    EXPECT_EQ (meter.dirty, expected);
}

TEST (LevelMeter, aMarkerCarriedBelowTheBarTopByExtraRepaintsDoesNotStopTheBar)
{
    Meter meter;
    meter.setLevel (0x20000); // -12 dB: bar top at 24
    meter.snapshot();
    meter.setLevel (fullScale); // a peak at the top
    meter.snapshot();

    // Hold the bar at -12 dB until the marker falls, then let extra repaints carry it into the bar.
    for (int i = 0; i < 63; ++i)
    {
        meter.setLevel (0x20000);
        meter.snapshot();
    }
    while (meter.getPeakPosition() <= meter.getUnlitCount() + 3)
        meter.snapshot();

    // Let the level drop; the window repaints only what the meter marks dirty.
    const int barTop = meter.getUnlitCount();
    for (int update = 0; update < 5; ++update)
    {
        meter.dirty.clear();
        meter.setLevel (0);
        ASSERT_EQ (meter.dirty.size(), 1u);
        ASSERT_FALSE (meter.dirty.front().isEmpty()) << update;
        meter.snapshot();
    }

    EXPECT_EQ (meter.getUnlitCount(), barTop + 10) << "the bar keeps falling";
}

TEST (LevelMeter, clipBoxCountsClippedUpdatesUpTo99AndClearsTwoSecondsAfterTheLastClip)
{
    tavo::ManualClock clock (5000);
    tavo::ScopedMillisecondClock scopedClock (clock);
    Meter meter;

    for (int i = 0; i < 200; ++i)
    {
        meter.setLevel (fullScale);
        meter.setClip (true);
        clock.advance (16);
    }

    ASSERT_EQ (meter.getClipCount(), 99);
    EXPECT_EQ (meter.dirty.back(), juce::Rectangle<int> (2, 2, 10, 11));

    auto image = meter.snapshot();
    tavo::test::keepSnapshot (image, "meter_clip_99");
    const juce::Rectangle<int> interior (2, 2, 10, 11);
    EXPECT_TRUE (sameColour (image.getPixelAt (2, 2), juce::Colour (0xfff00000), 6));
    EXPECT_GT (countPixels (image, interior, [] (juce::Colour p) { return p.getRed() < 0x40; }), 3) << "the digits";

    const juce::uint32 lastClip = clock.peek() - 16;
    clock.set (lastClip + 2000);
    meter.setClip (false);
    EXPECT_EQ (meter.getClipCount(), 99) << "not yet more than 2 s";

    clock.set (lastClip + 2001);
    meter.setClip (false);
    EXPECT_EQ (meter.getClipCount(), 0);
    EXPECT_EQ (meter.dirty.back(), meter.getLocalBounds());
    EXPECT_TRUE (sameColour (meter.snapshot().getPixelAt (2, 2), juce::Colour (0xff2f2f2f), 3));
}

TEST (LevelMeter, clipTimeoutSurvivesTheClockWrapping)
{
    tavo::ManualClock clock (0xFFFFFF00u);
    tavo::ScopedMillisecondClock scopedClock (clock);
    Meter meter;

    meter.setClip (true);
    clock.advance (1000); // wraps past zero
    meter.setClip (false);
    EXPECT_EQ (meter.getClipCount(), 1);

    clock.advance (1001);
    meter.setClip (false);
    EXPECT_EQ (meter.getClipCount(), 0);
}

TEST (LevelMeter, resizingResetsTheStateAndOtherSizesUseTheGeneralScale)
{
    Meter meter;
    meter.setLevel (fullScale);
    meter.setClip (true);

    meter.setSize (14, 100); // (100 - 18 - 1) / 2 = 40 segments
    EXPECT_EQ (meter.getSegmentCount(), 40);
    EXPECT_EQ (meter.getUnlitCount(), 40);
    EXPECT_EQ (meter.getPeakPosition(), 40);
    EXPECT_EQ (meter.getClipCount(), 0);

    meter.setLevel (1000); // 54 dB below the 114 dB point: 30 of 40 segments dark
    EXPECT_EQ (meter.getUnlitCount(), 30);
}
