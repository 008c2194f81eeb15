/*
 * Thin wrappers over the POSIX socket calls that a TCP link needs: setting options, receiving and
 * waiting for a bounded time, sending a whole block, and ending a connection in good order. The
 * functions share no state and do not own the handle, so closing it stays with the caller.
 */
#include "devices/links/tcpip/SocketIo.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace tavo
{
bool setNonBlocking (int handle)
{
    const int flags = fcntl (handle, F_GETFL, 0);
    // F_SETFL replaces the whole set of flags, so the new one is added to those just read.
    return flags != -1 && fcntl (handle, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool setStreamOptions (int handle, int bufferBytes)
{
    const int on = 1;
    // Stops at the first option refused, so false can leave the earlier ones set.
    return setsockopt (handle, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof (bufferBytes)) == 0
        && setsockopt (handle, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof (bufferBytes)) == 0
        && setsockopt (handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on)) == 0;
}

int receiveNow (int handle, void* buffer, int capacity)
{
    // A zero capacity is refused here, because recv would return 0 for it and that means a closed
    // peer.
    if (handle < 0 || capacity <= 0)
        return -1;
    return (int) ::recv (handle, buffer, (size_t) capacity, MSG_DONTWAIT);
}

bool waitUntilReadable (int handle, int microseconds)
{
    if (handle < 0)
        return false;
    pollfd entry{ handle, POLLIN, 0 };
    // ppoll takes seconds and nanoseconds: 1500000 microseconds become 1 s and 500000000 ns.
    const timespec timeout{ microseconds / 1000000, (long) (microseconds % 1000000) * 1000L };
    return ::ppoll (&entry, 1, &timeout, nullptr) > 0;
}

bool sendAll (int handle, const void* bytes, int length)
{
    if (handle < 0 || length < 0)
        return false;

    auto* p = static_cast<const char*> (bytes);
    while (length > 0)
    {
        const auto sent = ::send (handle, p, (size_t) length, MSG_NOSIGNAL);
        // A signal arrived before anything was sent, so the same bytes are tried again.
        if (sent < 0 && errno == EINTR)
            continue;
        // Bytes sent by earlier rounds are not taken back: false can mean that a part went out.
        if (sent <= 0)
            return false;
        p += sent;
        length -= (int) sent;
    }
    return true;
}
} // namespace tavo

namespace tavo
{
void finishSending (int handle, int maxWaitMs)
{
    if (handle < 0)
        return;

    ::shutdown (handle, SHUT_WR);

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) maxWaitMs;
    char discard[4096];
    // The signed difference survives a wrap of the counter: deadline 0x10 and now 0xFFFFFFF0 give
    // 32, so 32 ms remain.
    while ((juce::int32) (deadline - juce::Time::getMillisecondCounter()) > 0)
    {
        const auto n = ::recv (handle, discard, sizeof (discard), MSG_DONTWAIT);
        if (n == 0)
            return; // the peer has closed too
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        // Nothing is pending: the pause keeps the loop from spinning until the deadline.
        if (n < 0)
            juce::Thread::sleep (1);
    }
}
} // namespace tavo
