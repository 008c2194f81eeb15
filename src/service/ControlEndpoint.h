#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tavo::service
{
/** Where the control socket of this user lives: $XDG_RUNTIME_DIR/tavo-remote, or without
    XDG_RUNTIME_DIR a folder tavo-remote-<uid> in the temporary folder. The folder is created
    with mode 0700 and used only while it is a real folder (no link) of this user that nobody
    else may enter. error says why not. */
struct ControlFolder
{
    juce::File folder;
    juce::String error;

    juce::File socket() const { return folder.getChildFile ("control"); }
    juce::File lock() const { return folder.getChildFile ("control.lock"); }
};

ControlFolder controlFolder();

/** The listening end of the control socket, held by the one program of this user that owns
    the converters. Ownership is a lock on control.lock, held while this object lives: a second
    program finds it taken and leaves the socket alone; a socket left by a program that ended
    without removing it is replaced. The socket is mode 0600. At the end the socket, the lock
    file and the folder (when empty) are removed. */
class ControlEndpoint
{
public:
    enum class Outcome
    {
        listening,    // this program owns the socket
        anotherOwner, // another program of this user holds it: message says which socket
        failed        // the folder or the socket could not be made: message says why
    };

    struct Claim
    {
        Outcome outcome = Outcome::failed;
        juce::String message;
        std::unique_ptr<ControlEndpoint> endpoint; // only when listening
    };

    static Claim claim (const ControlFolder& folder);

    ~ControlEndpoint();

    /** The listening socket, non-blocking. */
    int fd() const noexcept { return listenFd; }
    const juce::File& path() const noexcept { return socketPath; }

private:
    ControlEndpoint (int lockFd, int listenFd, juce::File socketPath);

    int lockFd = -1, listenFd = -1;
    juce::File socketPath;

    JUCE_DECLARE_NON_COPYABLE (ControlEndpoint)
};

/** The user id of the peer of a connected Unix socket, or -1 when the kernel does not say. */
long peerUid (int fd);
} // namespace tavo::service
