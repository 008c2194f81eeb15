#pragma once

#include <juce_core/juce_core.h>

/** The keys of the settings file TavoRemote.xml, which the application writes and reads and
    tavoctl reads. Their defaults and reading rules are in settings/SettingsReaders.h. */
namespace tavo::settingsKeys
{
// The application's own values, written and read by its settings store.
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
inline juce::String connectionKey (int slot, const char* suffix)
{
    return "Connection" + juce::String (slot) + "_" + suffix;
}

// The main component's pane state and what its device pages keep. "RTAScale" and the keys after
// it are single keys shared by every device page: the last page written wins.
inline constexpr const char* currentPage = "CurrentPage";
inline constexpr const char* showAdapter = "ShowAdapter";
inline constexpr const char* showXBay = "ShowXBay";
inline constexpr const char* rtaScale = "RTAScale";
inline constexpr const char* rtaAutoReset = "RTAAutoReset";
inline constexpr const char* rtaDecayRate = "RTADecayRate";
inline constexpr const char* inputsLinkState = "InputsLinkState";
inline constexpr const char* outputsLinkState = "OutputsLinkState";

// The names the user gave converters, written by the main window and read by both programs:
// "ConverterName_" + the printed serial number, e.g. "ConverterName_22070123".
inline constexpr const char* converterNamePrefix = "ConverterName_";

inline juce::String converterNameKey (const juce::String& serial) { return converterNamePrefix + serial; }

// The quick scene slots of each converter, written by both programs: "SceneSlot_" + the printed
// serial number + "_" + the slot 1..8, e.g. "SceneSlot_22070123_3".
inline constexpr const char* sceneSlotPrefix = "SceneSlot_";
inline constexpr int numSceneSlots = 8;

inline juce::String sceneSlotKey (const juce::String& serial, int slot) { return sceneSlotPrefix + serial + "_" + juce::String (slot); }
} // namespace tavo::settingsKeys
