#pragma once

#include "ui/PaneSettings.h"

#include <juce_core/juce_core.h>

/** The keys of the settings file; the main component's and its pages' keys are in ui/PaneSettings.h. */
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
} // namespace tavo::settingsKeys
