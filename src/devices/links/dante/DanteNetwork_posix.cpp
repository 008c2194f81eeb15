/*
 * Sends and receives UDP datagrams, waits on groups of sockets and looks up host names through the
 * POSIX socket calls. A socket is opened first, bound if it has to receive on a known port, and
 * then used for sending, waiting and receiving. Failures are reported by return value, with the
 * reason left in errno for lastError to read.
 */
#include "devices/links/dante/DanteNetwork.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tavo
{
bool UdpSocket::open (bool nonBlocking)
{
    // Reopening drops the previous handle, which would leak if it were overwritten.
    close();
    handle = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    return handle >= 0;
}

bool UdpSocket::bindToAllAddresses (uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_ANY);
    address.sin_port = htons (port);
    return ::bind (handle, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
}

bool UdpSocket::sendTo (uint32_t ipv4, uint16_t port, const void* bytes, int length)
{
    if (handle < 0 || length < 0 || (bytes == nullptr && length > 0))
    {
        // No system call has failed at this point, so the code is set by hand for lastError to
        // have a reason.
        errno = EINVAL;
        return false;
    }

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ipv4;
    address.sin_port = htons (port);
    const auto sent = ::sendto (handle, bytes, (size_t)length, MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*> (&address), sizeof (address));
    return sent == (ssize_t)length;
}

bool UdpSocket::waitUntilReadable (int microseconds)
{
    if (handle < 0)
        return false;

    pollfd entry{handle, POLLIN, 0};
    // The nanosecond field must stay below one second, so the argument has to be in the range 0 to
    // 999999: 250 becomes 250000 ns.
    const timespec timeout{0, (long)microseconds * 1000L};
    return ::ppoll (&entry, 1, &timeout, nullptr) > 0 && (entry.revents & (POLLIN | POLLERR)) != 0;
}

int UdpSocket::receiveFrom (void* buffer, int capacity, uint32_t& senderAddress)
{
    sockaddr_in sender{};
    socklen_t senderLength = sizeof (sender);
    // MSG_TRUNC makes the call return the datagram's real length: 1500 bytes arriving in a
    // 1024-byte buffer give 1500, which is reported as truncated below. An empty datagram gives 0,
    // which is not an error.
    const auto received = ::recvfrom (handle, buffer, (size_t)std::max (capacity, 0), MSG_TRUNC,
                                      reinterpret_cast<sockaddr*> (&sender), &senderLength);
    if (received < 0)
        return receiveError;

    senderAddress = sender.sin_family == AF_INET ? sender.sin_addr.s_addr : 0;
    return received > capacity ? receiveTruncated : (int)received;
}

void UdpSocket::close()
{
    if (handle >= 0)
        ::close (handle);
    handle = -1;
}

int UdpSocket::lastError()
{
    // errno is per thread and later calls may overwrite it, so read it straight after the failure.
    return errno;
}

//==============================================================================
bool waitForSockets (dante_sockets& sockets, uint32_t timeoutMs)
{
    dante_socket_set* sets[] = {&sockets.read, &sockets.write, &sockets.error};
    // The error set requests nothing because poll reports POLLERR and POLLHUP unasked.
    const short events[] = {POLLIN, POLLOUT, 0};
    const short readyWhen[] = {POLLIN | POLLHUP | POLLERR, POLLOUT | POLLERR, POLLERR | POLLHUP | POLLPRI};

    pollfd entries[3 * DANTE_MAX_SOCKETS];
    int n = 0;
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < std::min (sets[s]->count, DANTE_MAX_SOCKETS); ++i)
            entries[n++] = {sets[s]->fds[i], events[s], 0};

    // One wait lasts at most a second: a timeout of 5000 returns after 1000 ms with all sets empty
    // and true.
    const int result = ::poll (entries, (nfds_t)n, (int)std::min<uint32_t> (timeoutMs, 1000));
    if (result < 0)
        return false;

    // Walks the sets in the order they were filled, so n finds the matching entry again. With two
    // read sockets and one error socket, entries 0 and 1 belong to read and entry 2 to error.
    n = 0;
    for (int s = 0; s < 3; ++s)
    {
        const int count = std::min (sets[s]->count, DANTE_MAX_SOCKETS);
        sets[s]->count = 0;
        for (int i = 0; i < count; ++i, ++n)
            if ((entries[n].revents & readyWhen[s]) != 0)
                sets[s]->fds[sets[s]->count++] = entries[n].fd;
    }
    return true;
}

std::vector<uint32_t> lookUpIPv4Addresses (const char* host)
{
    std::vector<uint32_t> found;
    if (host == nullptr || *host == 0)
        return found;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing an address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo (host, nullptr, &hints, &list) != 0)
        return found;

    for (auto* entry = list; entry != nullptr; entry = entry->ai_next)
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr)
        {
            const auto address = reinterpret_cast<const sockaddr_in*> (entry->ai_addr)->sin_addr.s_addr;
            if (std::find (found.begin(), found.end(), address) == found.end())
                found.push_back (address);
        }

    ::freeaddrinfo (list);
    return found;
}
} // namespace tavo
