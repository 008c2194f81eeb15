/*
 * Checks the conversion between a fader with pan and the two gains that the device stores. Gains
 * are in tenths of a dB with -960 as off, and pan runs from -128 for left to 128 for right.
 * panGains makes the two gains, stored rounds a gain to what a device code can hold, and faderPan
 * turns a pair back into level and pan.
 */
#include "devices/protocol/LevelCodes.h"
#include "devices/values/PanLaw.h"

#include <gtest/gtest.h>

namespace
{
/** What the device keeps of a gain: its code. */
int stored (int tenths) { return tavo::mixGainTenths (tavo::mixGainCode (tenths)); }
} // namespace

TEST (PanLaw, PanMovesTheQuieterSideTowardOff)
{
    struct Case
    {
        int level, pan, left, right;
    };
    // The louder side keeps the level. At -60 and pan -64 the right side drops by half of the 900
    // down to -960, which gives -510. Levels above 120 are held at 120, -600 already counts as off
    // while -599 does not, and pan 200 acts as 128.
    const Case cases[] = {
        { 0, 0, 0, 0 },           { -60, -64, -60, -510 },    { -60, 64, -510, -60 },   { 120, -128, 120, -960 },
        { 150, 0, 120, 120 },     { -599, 0, -599, -599 },    { -600, 0, -960, -960 },  { -30, 100, -760, -30 },
        { 0, 200, -960, 0 },      { -3, -1, -3, -10 },
        { 0, -128, 0, -960 }, // hard left: the right side is off
        { 0, 128, -960, 0 },
        { 0, -64, 0, -480 },  // half way: half the steps above off
    };
    for (const auto& c : cases)
    {
        const auto g = tavo::panGains (c.level, c.pan);
        EXPECT_EQ (g.left, c.left) << c.level << " dB/10, pan " << c.pan;
        EXPECT_EQ (g.right, c.right) << c.level << " dB/10, pan " << c.pan;
    }
}

TEST (PanLaw, TheInverseOfWhatTheDeviceStoresWritesTheSameGainsAgain)
{
    // A strip refreshed from the device and moved nowhere must write back what it read.
    for (int level : { 120, 60, 0, -5, -60, -125, -300, -595 })
        for (int pan : { -128, -127, -100, -64, -33, -1, 0, 1, 17, 64, 101, 127, 128 })
        {
            const auto written = tavo::panGains (level, pan);
            const int left = stored (written.left), right = stored (written.right);
            const auto shown = tavo::faderPan (left, right);
            ASSERT_FALSE (shown.off);
            EXPECT_EQ (shown.level, stored (level)) << level << ", " << pan;
            // Rounding to codes blurs the pan a little. A difference of up to 2 is accepted
            // because the codes compared below must still be identical.
            EXPECT_LE (std::abs (shown.pan - pan), 2) << level << ", " << pan;

            const auto again = tavo::panGains (shown.level, shown.pan);
            EXPECT_EQ (stored (again.left), left) << level << ", " << pan;
            EXPECT_EQ (stored (again.right), right) << level << ", " << pan;
        }
}

TEST (PanLaw, BothSidesOffReadAsOffAndEqualSidesAsCentre)
{
    EXPECT_TRUE (tavo::faderPan (-960, -960).off);
    const auto centre = tavo::faderPan (-65, -65);
    EXPECT_FALSE (centre.off);
    EXPECT_EQ (centre.level, -65);
    EXPECT_EQ (centre.pan, 0);
    EXPECT_EQ (tavo::faderPan (-960, 0).pan, 128);
    EXPECT_EQ (tavo::faderPan (0, -960).pan, -128);
}
