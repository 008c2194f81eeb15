#pragma once

#include <juce_core/juce_core.h>

namespace tavo
{
/** The directed broadcast address of the subnet that holds address under mask (address OR NOT mask),
    both dotted IPv4 texts; empty when either is not a dotted IPv4 address. */
juce::String directedBroadcastAddress (const juce::String& address, const juce::String& mask);

/** Whether a dotted IPv4 text is well formed. */
bool isDottedIPv4 (const juce::String& address);
} // namespace tavo
