/*
 * Pins down how a level becomes a number of dark segments, counted from the top of the meter. A
 * 66-segment meter uses a table of thresholds, other sizes a decibel formula.
 */
#include "ui/metering/MeterScale.h"

#include <gtest/gtest.h>

TEST (MeterScale, sixtySixSegmentThresholdsRunFromFullScaleToMinus48dB)
{
    auto& t = tavo::meterThresholds66();

    EXPECT_EQ (t[0], 0x7FFFFu);
    EXPECT_EQ (t[1], 0x78D70u);
    EXPECT_EQ (t[2], 0x72148u);
    EXPECT_EQ (t[3], 0x6BB2Du);
    EXPECT_EQ (t[62], 0x16FBu);
    EXPECT_EQ (t[63], 0x1045u);
    EXPECT_EQ (t[64], 0xB84u);
    EXPECT_EQ (t[65], 0x827u);

    // The thresholds must fall strictly, or a segment could never be the topmost one lit.
    for (size_t i = 1; i < t.size(); ++i)
        EXPECT_LT (t[i], t[i - 1]) << i;
}

TEST (MeterScale, darkSegmentsForLevels)
{
    const struct
    {
        const char* description;
        juce::uint32 level;
        int n, dark;
    } cases[] = {
        { "full scale lights all 66", 0x7FFFF, 66, 0 },
        { "the raw full-scale pattern lights all 66", 0x80000, 66, 0 },
        { "the second threshold exactly lights 65", 0x78D70, 66, 1 },
        { "just below the second threshold lights 64", 0x78D6F, 66, 2 },
        { "the last threshold lights the bottom segment", 0x827, 66, 65 },
        { "below the last threshold all dark", 0x826, 66, 66 },
        { "silence all dark", 0, 66, 66 },
        { "other sizes: full scale lights all", 0x7FFFF, 40, 0 },
        { "other sizes: 54 dB below the 114 dB point is 30.9 of 40 segments down", 1000, 40, 30 },
        { "other sizes: 74 dB down is below the 70 dB span", 100, 40, 40 },
        { "other sizes: silence all dark", 0, 40, 40 },
    };

    // In the formula, level 1000 is 60 dB, 54 below 114: 54 * 40 / 70 = 30.86, cut to 30. Level
    // 100 would give 42 and is held at 40.
    for (auto& c : cases)
        EXPECT_EQ (tavo::darkSegmentsForLevel (c.level, c.n), c.dark) << c.description;
}
