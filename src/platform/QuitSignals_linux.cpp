/*
 * Carries a signal from its handler to the message loop through a non-blocking pipe: the handler
 * writes one byte, and the loop's callback empties the pipe and calls onQuitRequested. The
 * constructor makes the pipe and registers the callback before it installs the handlers; the
 * destructor restores the previous handlers before it takes the pipe down.
 */
#include "platform/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The handler may only do what is safe inside a signal handler: one write to a pipe, which the
// message loop watches.
int signalPipeWrite = -1;

void onSignal (int signalNumber)
{
    // write() may change errno, which the interrupted code might be about to read.
    const int savedErrno = errno;
    const char byte = (char) signalNumber;
    [[maybe_unused]] const auto written = ::write (signalPipeWrite, &byte, 1);
    errno = savedErrno;
}

constexpr int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };
} // namespace

namespace tavo
{
struct QuitSignals::Impl
{
    int pipeRead = -1, pipeWrite = -1;
    struct sigaction previous[std::size (quitSignals)] {};
};

QuitSignals::QuitSignals (std::function<void()> onQuitRequested)
    : impl (std::make_unique<Impl>())
{
    jassert (signalPipeWrite < 0); // one object at a time
    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    impl->pipeRead = fds[0];
    impl->pipeWrite = signalPipeWrite = fds[1];

    const int readEnd = impl->pipeRead;
    juce::LinuxEventLoop::registerFdCallback (readEnd, [readEnd, onQuitRequested] (int)
    {
        char drained[16];
        // Signals that arrived close together are drained in one go and give one call; the read
        // end does not block, so an empty pipe ends the loop.
        while (::read (readEnd, drained, sizeof (drained)) > 0)
        {
        }
        if (onQuitRequested)
            onQuitRequested();
    });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        sigaction (quitSignals[i], &action, &impl->previous[i]);
}

QuitSignals::~QuitSignals()
{
    // Without a pipe the constructor installed no handlers, so there is nothing to restore.
    if (impl->pipeRead < 0)
        return;
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        sigaction (quitSignals[i], &impl->previous[i], nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (impl->pipeRead);
    signalPipeWrite = -1;
    ::close (impl->pipeRead);
    ::close (impl->pipeWrite);
}
} // namespace tavo
