#pragma once

#include <juce_core/juce_core.h>

/** The keys of the settings file, and the reading rules of the keys the panels share. */
namespace tavo::settingsKeys
{
// Written and read by the settings store.
inline constexpr const char* useOpenGL = "UseOpenGL";
inline constexpr const char* zoom = "Zoom";
inline constexpr const char* alwaysOnTop = "AlwaysOnTop";
inline constexpr const char* windowPosition = "WindowPosition";
inline constexpr const char* validConnections = "ValidConnections";
inline constexpr const char* tcpipAddress = "TCPIPAddress";
inline constexpr const char* ignoreDrvUpdate = "IgnoreDrvUpdate";
inline constexpr const char* ignoreAppUpdate = "IgnoreAppUpdate";
inline constexpr const char* numConnections = "NumConnections";

/** "Connection" + slot + "_" + suffix, e.g. "Connection0_DeviceID". */
juce::String connectionKey (int slot, const char* suffix);

// Written and read by the main component and its panels. "RTAScale" and the keys after it
// are single keys shared by every device page: the last page written wins.
inline constexpr const char* currentPage = "CurrentPage";
inline constexpr const char* showAdapter = "ShowAdapter";
inline constexpr const char* showXBay = "ShowXBay";
inline constexpr const char* rtaScale = "RTAScale";
inline constexpr const char* rtaAutoReset = "RTAAutoReset";
inline constexpr const char* rtaDecayRate = "RTADecayRate";
inline constexpr const char* inputsLinkState = "InputsLinkState";
inline constexpr const char* outputsLinkState = "OutputsLinkState";

/** "RTAScale": 3 when absent. */
int readRtaScale (const juce::PropertySet& settings);

/** "RTADecayRate": 1, 2 or 3; absent or any other value reads as 1. */
int readRtaDecayRate (const juce::PropertySet& settings);

/** "InputsLinkState" or "OutputsLinkState": an unsigned 32-bit mask stored in decimal;
    all bits set when absent. */
juce::uint32 readLinkState (const juce::PropertySet& settings, const char* key);
void writeLinkState (juce::PropertySet& settings, const char* key, juce::uint32 mask);
} // namespace tavo::settingsKeys
