#pragma once

#include <juce_core/juce_core.h>

/** The settings the main component and its device pages keep, and their reading rules. "RTAScale"
    and the keys after it are single keys shared by every device page: the last page written wins. */
namespace tavo::settingsKeys
{
inline constexpr const char* currentPage = "CurrentPage";
inline constexpr const char* showAdapter = "ShowAdapter";
inline constexpr const char* showXBay = "ShowXBay";
inline constexpr const char* rtaScale = "RTAScale";
inline constexpr const char* rtaAutoReset = "RTAAutoReset";
inline constexpr const char* rtaDecayRate = "RTADecayRate";
inline constexpr const char* inputsLinkState = "InputsLinkState";
inline constexpr const char* outputsLinkState = "OutputsLinkState";

/** "RTAScale": 3 when absent. */
inline int readRtaScale (const juce::PropertySet& settings) { return settings.getIntValue (rtaScale, 3); }

/** "RTAAutoReset": 0 or not; the current flag when absent. */
inline bool readRtaAutoReset (const juce::PropertySet& settings, bool current)
{
    return settings.getIntValue (rtaAutoReset, current ? 1 : 0) != 0;
}

/** "RTADecayRate": 1, 2 or 3; absent or any other value reads as 1. */
inline int readRtaDecayRate (const juce::PropertySet& settings)
{
    const auto rate = settings.getIntValue (rtaDecayRate, 1);
    return rate >= 1 && rate <= 3 ? rate : 1;
}

/** "InputsLinkState" or "OutputsLinkState": an unsigned 32-bit mask stored in decimal; all bits
    set when absent. Read wide, so that both "4294967295" and "-1" give all bits. */
inline juce::uint32 readLinkState (const juce::PropertySet& settings, const char* key)
{
    return (juce::uint32) settings.getValue (key, "-1").getLargeIntValue();
}

inline void writeLinkState (juce::PropertySet& settings, const char* key, juce::uint32 mask)
{
    settings.setValue (key, juce::String (mask));
}
} // namespace tavo::settingsKeys
