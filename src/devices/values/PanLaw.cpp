/*
 * Converts between a strip's fader level and pan and the two gains of an output pair, working in
 * whole half-dB steps above off. panGains holds one side at the limited level and scales the other
 * side's steps by the pan; faderPan rebuilds the pan from how many steps the sides are apart.
 * Integer division drops fractions.
 */
#include "devices/values/PanLaw.h"

#include "devices/protocol/LevelCodes.h"

namespace tavo
{
namespace
{
    constexpr int panRange = 128;
    constexpr int faderBottomTenths = -599; // the last level above off
    constexpr int stepTenths = 5;           // one code step: half a dB

    /** Half-dB steps of a gain above off. */
    int stepsAboveOff (int tenths) { return (tenths - levelOffTenths) / stepTenths; }
} // namespace

int faderLevel (int tenths)
{
    if (tenths > mixGainMaxTenths)
        return mixGainMaxTenths;
    return tenths < faderBottomTenths ? levelOffTenths : tenths;
}

PanGains panGains (int levelTenths, int pan)
{
    const int level = faderLevel (levelTenths);
    const int steps = levelCodeOff - (mixGainMaxTenths - level) / stepTenths;
    const int p = pan < -panRange ? -panRange : (pan > panRange ? panRange : pan);
    if (p < 0)
        return { level, stepTenths * ((p + panRange) * steps / panRange) + levelOffTenths };
    if (p > 0)
        return { stepTenths * ((panRange - p) * steps / panRange) + levelOffTenths, level };
    return { level, level };
}

FaderPan faderPan (int leftTenths, int rightTenths)
{
    if (leftTenths <= levelOffTenths && rightTenths <= levelOffTenths)
        return {};
    if (leftTenths == rightTenths)
        return { leftTenths, 0, false };

    const int stepsLeft = stepsAboveOff (leftTenths), stepsRight = stepsAboveOff (rightTenths);
    if (stepsLeft < stepsRight)
        return { rightTenths, (stepsRight - stepsLeft) * panRange / stepsRight, false };
    // With off at -960, left 0 and right -60 are 192 and 180 steps, giving a pan of (180 - 192) *
    // 128 / 192 = -8.
    return { leftTenths, (stepsRight - stepsLeft) * panRange / stepsLeft, false };
}
} // namespace tavo
