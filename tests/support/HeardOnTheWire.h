#pragma once

#include "simulator/SimulatedDevice.h"

namespace simlinks
{
/** What a simulated device heard, without the long-form marks: "write 27 = 6", "command 2", ... */
inline juce::StringArray heard (tavo::sim::SimulatedDevice& device)
{
    auto lines = device.getWireRecord().summaries();
    for (auto& line : lines)
        line = line.upToFirstOccurrenceOf (" (long)", false, false);
    return lines;
}

/** The lines of heard() that start with the prefix, in order. */
inline juce::StringArray heardStarting (tavo::sim::SimulatedDevice& device, const juce::String& prefix)
{
    juce::StringArray out;
    for (auto& line : heard (device))
        if (line.startsWith (prefix))
            out.add (line);
    return out;
}
} // namespace simlinks
