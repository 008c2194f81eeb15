#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tavo
{
/** The largest settings file read: eight connection records and the pane state take a few KB. */
constexpr juce::int64 maxSettingsFileBytes = 256 * 1024;

/** Reads the settings file into values (which it empties first), through the safe XML reader:
    only a regular file of at most maxSettingsFileBytes in JUCE's properties-file layout, with no
    document type, entities or deep nesting. True when it was read, or when there is no file (no
    values). False when a file is there but cannot be read as settings: values stay empty, as the
    defaults, and error says why. */
bool readSettingsFile (const juce::File& file, juce::PropertySet& values, juce::String& error);

/** Changes a few values of the settings file and nothing else: the file read again now, changed,
    written whole and readable by the user alone (it may hold the remote control's pairing
    token). Failed, with why, when the file is there but cannot be read as settings (it is not
    written over) or cannot be written. */
juce::Result changeSettingsFile (const juce::File& file, const std::function<void (juce::PropertySet&)>& change);
} // namespace tavo
