#include "MeterScale.h"

#include <algorithm>
#include <cmath>

namespace tavo
{
const std::array<juce::uint32, 66>& meterThresholds66()
{
    static const auto table = [] {
        std::array<juce::uint32, 66> t {};
        const double coarseSteps[] = { -30.0, -33.0, -36.0, -39.0, -42.0, -45.0, -48.0 };

        for (size_t i = 0; i < t.size(); ++i)
        {
            const double dB = i <= 58 ? -0.5 * (double) i : coarseSteps[i - 59];
            t[i] = (juce::uint32) std::llround (524288.0 * std::pow (10.0, dB / 20.0));
        }

        t[0] = 0x7FFFF; // full scale, which 524288 x 10^0 would overshoot by one
        return t;
    }();

    return table;
}

int darkSegmentsForLevel (juce::uint32 level, int n)
{
    if (n == 66)
    {
        auto& t = meterThresholds66();
        // The thresholds fall from the top: the first one the level reaches is the top lit segment.
        auto first = std::partition_point (t.begin(), t.end(), [level] (juce::uint32 threshold) { return level < threshold; });
        return (int) (first - t.begin());
    }

    if (level == 0 || n <= 0)
        return juce::jmax (0, n);

    const double x = 114.0 - 20.0 * std::log10 ((double) level);

    if (x >= 70.0)
        return n;

    return juce::jlimit (0, n, (int) (x / (70.0 / n)));
}
} // namespace tavo
