#pragma once

#include <juce_core/juce_core.h>

/** Opens a program log in a temporary file for the lifetime of the object, so a test can
    read what was logged. Closes the log on destruction. */
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    /** Everything written to the log file so far. */
    juce::String text() const;

    /** Whether some line of the log contains the text. */
    bool contains (const juce::String& fragment) const { return text().contains (fragment); }

private:
    juce::TemporaryFile file;
};
