#include <juce_events/juce_events.h>

namespace
{
// The application tests run as the program does: JUCE treats the process as a standalone
// application (which sets up its X error handling, among other things), although no test
// starts JUCE's message loop.
const bool runsAsStandaloneApplication = []
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    return true;
}();
} // namespace
