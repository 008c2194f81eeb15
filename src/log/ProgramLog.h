#pragma once

#include <juce_core/juce_core.h>

/** The folder that holds the log and the settings file: the user's application-data folder / "Vark". */
juce::File getApplicationDataFolder();

/** Writes one message to the program log; dropped when no log is open.
    Safe to call from any thread (link threads log too); each message is appended whole. */
void logLine (const juce::String& text);

/** Replaces the program log with a new one and installs it as JUCE's current logger.
    nullptr closes the log: JUCE's logger is uninstalled and the old log destroyed. */
void setProgramLog (std::unique_ptr<juce::FileLogger> newLog);

/** The open program log, or nullptr. */
juce::FileLogger* getProgramLog();
