#include "log/ProgramLog.h"

namespace
{
// The log is replaced and closed on the message thread while link threads may be writing:
// the lock keeps a writer from using a logger that is being destroyed.
juce::CriticalSection& logLock()
{
    static juce::CriticalSection lock;
    return lock;
}

std::unique_ptr<juce::FileLogger> programLog;
} // namespace

juce::File getApplicationDataFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE reads only ~/.config/user-dirs.dirs; the XDG variable is what users and scripts set.
    const auto xdgConfigHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    if (juce::File::isAbsolutePath (xdgConfigHome))
        return juce::File (xdgConfigHome).getChildFile ("Vark");
   #endif
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vark");
}

void logLine (const juce::String& text)
{
    const juce::ScopedLock sl (logLock());
    if (programLog != nullptr)
        programLog->logMessage (text);
}

void setProgramLog (std::unique_ptr<juce::FileLogger> newLog)
{
    const juce::ScopedLock sl (logLock());
    juce::Logger::setCurrentLogger (newLog.get());
    programLog = std::move (newLog);
}

juce::FileLogger* getProgramLog()
{
    const juce::ScopedLock sl (logLock());
    return programLog.get();
}
