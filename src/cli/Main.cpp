// tavoctl: the converter from the command line. No window and no display: the command logic is
// the tavo_cli library; this file only wires it to the system's links, signals and streams.
#include "app/links/SystemLinkFactory.h"
#include "devices/links/tcpip/CMidiTCPIP.h"
#include "log/ProgramLog.h"
#include "cli/Commands.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

namespace
{
volatile std::sig_atomic_t stopSignal = 0;

/** The first Ctrl-C, SIGTERM or SIGHUP (a closed terminal) asks the command to end cleanly (the
    device is told goodbye); a second one ends the program at once. */
void onStopSignal (int signal)
{
    if (stopSignal != 0)
    {
        std::signal (signal, SIG_DFL);
        std::raise (signal);
        return;
    }
    stopSignal = signal;
}
} // namespace

int main (int argc, char* argv[])
{
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGHUP, &action, nullptr);
    // A closed pipe (tavoctl meters --watch | head) ends the command through the stream's state,
    // not by killing the program before it says goodbye.
    std::signal (SIGPIPE, SIG_IGN);

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const juce::ScopedJuceInitialiser_GUI juceRuntime; // the message manager some links expect; no window
    auto links = createSystemLinkFactory();

    tavo::cli::Environment environment {
        *links,
        std::cout,
        std::cerr,
        []
        { juce::Thread::sleep (4); },
        []
        { return (int) stopSignal; },
        getApplicationDataFolder().getChildFile ("TavoRemote.xml"),
        []
        { return CMidiTCPIP::isListenPortHeld() ? CMidiTCPIP::listenPort : 0; },
    };
    return tavo::cli::runTavoctl (arguments, environment);
}
