#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The meters as the routing page lists them, for every program that shows them as a list (the
    command-line tool, the control service's meter frames): the sources, then the mixer's outputs
    named by the optical port's mode. */
namespace tavo
{
struct MeterChannel
{
    juce::String name;
    bool output = false;
    int channel = 0; // the source or output channel

    /** The device's meter channel: inputs 0..31, outputs 32..63. */
    int meter() const;
};

std::vector<MeterChannel> meterChannels (bool adatMode);

/** A meter level in dBFS to a tenth of a dB; nothing for silence. */
std::optional<double> meterDbfs (uint32_t level);
} // namespace tavo
