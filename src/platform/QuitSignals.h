#pragma once

#include <functional>
#include <memory>

namespace tavo
{
/** Turns the signals that ask a desktop program to end (SIGTERM from a service manager or `kill`,
    SIGHUP at session logout) into a call on the message thread, so the program quits as it does
    from its window: settings saved, devices told goodbye. SIGINT is left to JUCE, which already
    quits that way. While the object lives it owns those two signals; its destructor gives them
    back their previous handling. One object at a time. */
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};
} // namespace tavo
