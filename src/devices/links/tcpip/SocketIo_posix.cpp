#include "devices/links/tcpip/SocketIo.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tavo
{
bool setNonBlocking (int handle)
{
    const int flags = fcntl (handle, F_GETFL, 0);
    return flags != -1 && fcntl (handle, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool setStreamOptions (int handle, int bufferBytes)
{
    const int on = 1;
    return setsockopt (handle, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof (bufferBytes)) == 0
        && setsockopt (handle, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof (bufferBytes)) == 0
        && setsockopt (handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on)) == 0;
}

int receiveNow (int handle, void* buffer, int capacity)
{
    if (handle < 0 || capacity <= 0)
        return -1;
    return (int) ::recv (handle, buffer, (size_t) capacity, MSG_DONTWAIT);
}

bool sendAll (int handle, const void* bytes, int length)
{
    if (handle < 0 || length < 0)
        return false;

    auto* p = static_cast<const char*> (bytes);
    while (length > 0)
    {
        const auto sent = ::send (handle, p, (size_t) length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        p += sent;
        length -= (int) sent;
    }
    return true;
}
} // namespace tavo
