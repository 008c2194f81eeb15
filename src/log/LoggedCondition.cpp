/*
 * Logs a condition's changes, holding one lock across compare, log and store so that simultaneous
 * identical updates give one line.
 */
#include "log/LoggedCondition.h"

#include "log/ProgramLog.h"

void LoggedCondition::update (const juce::String& what)
{
    const juce::ScopedLock sl (lock);
    if (what == current)
        return;
    if (what.isNotEmpty())
        logLine (what);
    else
        logLine ("No longer: " + current);
    current = what;
}
