#pragma once

#include <juce_core/juce_core.h>

/** A condition that may last (a scan that keeps failing, a device file that is missing): logged
    once when it starts or changes and once when it ends, instead of at every attempt. Safe to
    update from any thread. */
class LoggedCondition
{
public:
    /** what: the condition to log now, or empty when it no longer holds. */
    void update (const juce::String& what);

private:
    juce::CriticalSection lock;
    juce::String current;
};
