/*
 * Socket helpers: one pushes a whole buffer through a stream socket that may be non-blocking, the
 * others set one socket option each.
 */
#include "simulator/SocketSend.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace tavo::sim
{
bool sendAll (int socketHandle, const uint8_t* bytes, int length)
{
    constexpr int waitMs = 250;
    int sent = 0;
    while (sent < length)
    {
        const auto n = ::send (socketHandle, bytes + sent, (size_t) (length - sent), MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += (int) n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full buffer is waited on for up to 250 ms at a time; any progress allows a fresh wait,
        // so a slow peer can hold the caller longer.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            pollfd p { socketHandle, POLLOUT, 0 };
            if (::poll (&p, 1, waitMs) == 1 && (p.revents & POLLOUT) != 0)
                continue;
        }
        return false;
    }
    return true;
}

void setNoDelay (int socketHandle)
{
    int on = 1;
    ::setsockopt (socketHandle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on));
}
} // namespace tavo::sim

namespace tavo::sim
{
void refuseSharedBinding (int socketHandle)
{
    // Must be set before the socket is bound, as bind() is what consults it.
    int off = 0;
    ::setsockopt (socketHandle, SOL_SOCKET, SO_REUSEADDR, &off, sizeof (off));
}
} // namespace tavo::sim
