#include "service/ControlEndpoint.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavo::service
{
namespace
{
    juce::String errnoText() { return juce::String (std::strerror (errno)); }

    /** The folder is made private (0700) if new; an existing one must already be a folder of
        this user with no access for others, or nothing is placed in it. */
    juce::String checkPrivateFolder (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();
        if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return "cannot make the folder " + path + ": " + errnoText();

        struct stat st {};
        if (::lstat (path.toRawUTF8(), &st) != 0)
            return "cannot read the folder " + path + ": " + errnoText();
        if (! S_ISDIR (st.st_mode))
            return path + " is not a folder";
        if (st.st_uid != ::getuid())
            return path + " belongs to another user";
        if ((st.st_mode & 077) != 0)
            return path + " can be entered by other users (mode " + juce::String::formatted ("%o", (unsigned) (st.st_mode & 0777)) + "; it must be 0700)";
        return {};
    }
} // namespace

ControlFolder controlFolder()
{
    ControlFolder result;
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        result.folder = juce::File (juce::String::fromUTF8 (runtime)).getChildFile ("tavo-remote");
    else
        result.folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tavo-remote-" + juce::String ((int) ::getuid()));
    result.error = checkPrivateFolder (result.folder);
    return result;
}

ControlEndpoint::Claim ControlEndpoint::claim (const ControlFolder& folder)
{
    Claim claim;
    if (folder.error.isNotEmpty())
    {
        claim.message = "no control socket: " + folder.error;
        return claim;
    }

    const auto socketPath = folder.socket().getFullPathName();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if ((size_t) socketPath.getNumBytesAsUTF8() >= sizeof (address.sun_path))
    {
        claim.message = "no control socket: the path " + socketPath + " is too long for a socket";
        return claim;
    }
    std::strcpy (address.sun_path, socketPath.toRawUTF8());

    // The owner removes the lock file as it ends: a lock taken on a file that was removed
    // meanwhile is taken again on the file now there.
    const auto lockPath = folder.lock().getFullPathName();
    int lock = -1;
    for (int attempt = 0; lock < 0 && attempt < 10; ++attempt)
    {
        lock = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0)
        {
            claim.message = "no control socket: cannot open " + lockPath + ": " + errnoText();
            return claim;
        }
        if (::flock (lock, LOCK_EX | LOCK_NB) != 0)
        {
            ::close (lock);
            claim.outcome = Outcome::anotherOwner;
            claim.message = "another Tavo Remote of this user owns the converters (its control socket is " + socketPath + ")";
            return claim;
        }
        struct stat held {}, there {};
        if (::fstat (lock, &held) != 0 || ::stat (lockPath.toRawUTF8(), &there) != 0 || held.st_ino != there.st_ino || held.st_dev != there.st_dev)
        {
            ::close (lock);
            lock = -1;
        }
    }
    if (lock < 0)
    {
        claim.message = "no control socket: the lock " + lockPath + " keeps changing";
        return claim;
    }

    // The lock is ours: a socket file still there was left by a program that has ended.
    ::unlink (address.sun_path);

    const int listener = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0
        || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::chmod (address.sun_path, 0600) != 0
        || ::listen (listener, 128) != 0)
    {
        claim.message = "no control socket at " + socketPath + ": " + errnoText();
        if (listener >= 0)
            ::close (listener);
        ::unlink (address.sun_path);
        ::close (lock);
        return claim;
    }

    claim.outcome = Outcome::listening;
    claim.message = "control socket " + socketPath;
    claim.endpoint.reset (new ControlEndpoint (lock, listener, folder.socket()));
    return claim;
}

ControlEndpoint::ControlEndpoint (int lock, int listener, juce::File socket)
    : lockFd (lock), listenFd (listener), socketPath (std::move (socket))
{
}

ControlEndpoint::~ControlEndpoint()
{
    // Nothing is left behind: the socket, then the lock file while it is still held (a program
    // that opened it meanwhile sees it removed and tries again), and the folder if it is empty.
    const auto folder = socketPath.getParentDirectory().getFullPathName();
    ::close (listenFd);
    ::unlink (socketPath.getFullPathName().toRawUTF8());
    ::unlink ((folder + "/control.lock").toRawUTF8());
    ::rmdir (folder.toRawUTF8());
    ::close (lockFd);
}

long peerUid (int fd)
{
    ucred credentials {};
    socklen_t size = sizeof (credentials);
    if (::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof (credentials))
        return -1;
    return (long) credentials.uid;
}
} // namespace tavo::service
