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

// The names the user gave converters, read and written by the main window and read by tavoctl:
// "ConverterName_" + the printed serial number, e.g. "ConverterName_22070123".
inline constexpr const char* converterNamePrefix = "ConverterName_";
inline constexpr int maxConverterNameLength = 40;

inline juce::String converterNameKey (const juce::String& serial) { return converterNamePrefix + serial; }

/** A name as it is kept: trimmed, without control characters, at most maxConverterNameLength long. */
inline juce::String cleanConverterName (const juce::String& text)
{
    juce::String name;
    for (auto c : text)
        if (c >= ' ' && c != 0x7f)
            name << juce::String::charToString (c);
    return name.trim().substring (0, maxConverterNameLength).trim();
}

/** The name of the converter with this printed serial number; empty when it has none (or no serial). */
inline juce::String readConverterName (const juce::PropertySet& settings, const juce::String& serial)
{
    return serial.isEmpty() ? juce::String() : cleanConverterName (settings.getValue (converterNameKey (serial)));
}

/** Names the converter; an empty name removes the key. */
inline void writeConverterName (juce::PropertySet& settings, const juce::String& serial, const juce::String& name)
{
    if (serial.isEmpty())
        return;
    const auto cleaned = cleanConverterName (name);
    if (cleaned.isEmpty())
        settings.removeValue (converterNameKey (serial));
    else
        settings.setValue (converterNameKey (serial), cleaned);
}
} // namespace tavo::settingsKeys
