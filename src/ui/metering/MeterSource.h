#pragma once

#include "devices/protocol/AnalyserCodes.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The stereo ports the device's analyser can measure, by the index the RTA panel and its source
    popup share: 0..15 have names and popup buttons, 16..23 are the Play pairs and 24..31 the
    Record pairs (named "None"). */
namespace tavo::meterports
{
struct Port
{
    const char* name;
    const char* button; // the popup button's text
    const char* group;  // nullptr, "ADAT In" or "ADAT Out"
    bool input;
    int left;           // device channel; the right one follows it
};

constexpr Port named[16] = {
    { "Line In", "Line In", nullptr, true, 0 },
    { "Digital In", "Digital In", nullptr, true, 6 },
    { "Line Out", "Line Out", nullptr, false, 0 },
    { "Monitor Out", "Monitor Out", nullptr, false, 4 },
    { "AES Out", "AES Out", nullptr, false, 6 },
    { "SPDIF Coax", "SPDIF Coax", nullptr, false, 10 },
    { "SPDIF Opt", "SPDIF Opt", nullptr, false, 8 },
    { "Phones", "Phones", nullptr, false, 2 },
    { "ADAT In 1&2", "1&2", "ADAT In", true, 24 },
    { "ADAT In 3&4", "3&4", "ADAT In", true, 26 },
    { "ADAT In 5&6", "5&6", "ADAT In", true, 28 },
    { "ADAT In 7&8", "7&8", "ADAT In", true, 30 },
    { "ADAT Out 1&2", "1&2", "ADAT Out", false, 8 },
    { "ADAT Out 3&4", "3&4", "ADAT Out", false, 10 },
    { "ADAT Out 5&6", "5&6", "ADAT Out", false, 12 },
    { "ADAT Out 7&8", "7&8", "ADAT Out", false, 14 },
};

constexpr int count = 32;

inline juce::String name (int index)
{
    return juce::isPositiveAndBelow (index, 16) ? juce::String (named[index].name) : juce::String ("None");
}

/** The pair the analyser measures for a port; none for an index above 31, which leaves the
    source unchanged. */
constexpr std::optional<tavo::RtaSource> sourceOf (int index)
{
    if (index >= 0 && index < 16)
        return tavo::RtaSource { named[index].input, named[index].left };
    if (index >= 16 && index < 24)
        return tavo::RtaSource { true, 8 + 2 * (index - 16) };   // Play pairs
    if (index >= 24 && index < count)
        return tavo::RtaSource { false, 16 + 2 * (index - 24) }; // Record pairs
    return std::nullopt;
}

/** The port of the pair the device reports; current when the pair has no port of its own
    (inputs 2..5), so that the panel keeps its choice. */
constexpr int portOf (tavo::RtaSource s, int current)
{
    const int c = s.leftChannel;
    if (! s.input)
    {
        if (c >= 16)
            return c / 2 + 16;
        constexpr int outputs[8] = { 2, 7, 3, 4, 6, 5, 14, 15 };
        return outputs[c / 2];
    }
    if (c <= 1)
        return 0;
    if (c <= 5)
        return current;
    if (c <= 7)
        return 1;
    if (c <= 23)
        return c / 2 + 12;
    return c / 2 - 4;
}

} // namespace tavo::meterports

/** Whoever asks the source popup which port is analysed now. */
class MeterSelector
{
public:
    virtual ~MeterSelector() = default;
    virtual int getSelectedSource() = 0;
};
