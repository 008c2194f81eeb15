/*
 * Installs a file logger on a temporary file, and uninstalls it before that file member is
 * destroyed.
 */
#include "support/LogCapture.h"

#include "log/ProgramLog.h"

LogCapture::LogCapture() : file (".log")
{
    setProgramLog (std::make_unique<juce::FileLogger> (file.getFile(), "test log"));
}

LogCapture::~LogCapture()
{
    setProgramLog (nullptr);
}

juce::String LogCapture::text() const
{
    return file.getFile().loadFileAsString();
}
