#pragma once

#include <functional>
#include <memory>

namespace tavo
{
/** Turns the signals that ask a desktop program to end (SIGINT from Ctrl-C in its terminal,
    SIGTERM from a service manager or `kill`, SIGHUP at session logout) into a call on the message
    thread, so the program quits as it does from its window: settings saved (or the user told
    they could not be), devices told goodbye. SIGINT is taken from JUCE, whose own handler would
    quit without that path. While the object lives it owns those three signals; its destructor
    gives them back their previous handling. One object at a time. */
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
