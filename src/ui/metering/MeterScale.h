#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace tavo
{
/** Lowest level at which each segment of a 66-segment meter lights, top segment first:
    0 dB down to -29 dB in 0.5 dB steps, then -30 to -48 dB in 3 dB steps (full scale 2^19). */
const std::array<juce::uint32, 66>& meterThresholds66();

/** Number of dark segments, counted from the top, that a level gives on a meter of n segments.
    66 segments use the threshold table; other sizes spread 70 dB linearly below the 114 dB point. */
int darkSegmentsForLevel (juce::uint32 level, int n);
} // namespace tavo
