/*
 * Sends lines to one client over a socket without blocking, and keeps whatever the socket does not
 * take. A delivered line joins the output and is flushed at once, unless earlier output already
 * waits for EPOLLOUT; writeReady() then carries the flush on. The epoll interest is worked out
 * from the two flags for reading and waiting writes.
 */
#include "service/SocketTransport.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavo::service
{
SocketTransport::SocketTransport (int connectedFd, int epoll)
    : socketFd (connectedFd), epollFd (epoll)
{
}

SocketTransport::~SocketTransport()
{
    if (socketFd >= 0)
        close();
}

void SocketTransport::watch (int clientId)
{
    id = clientId;
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = (uint64_t) id;
    ::epoll_ctl (epollFd, EPOLL_CTL_ADD, socketFd, &event);
}

void SocketTransport::deliver (const std::string& line)
{
    if (failed)
        return;
    output += line;
    if (! writesWatched)
        flush();
}

bool SocketTransport::writeReady()
{
    return flush();
}

bool SocketTransport::flush()
{
    while (! output.empty() && ! failed)
    {
        const auto n = ::send (socketFd, output.data(), output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0)
        {
            // The queue can no longer be sent; emptying it also brings queuedBytes() to 0, and
            // later lines are ignored.
            output.clear();
            failed = true;
            return false;
        }
        output.erase (0, (size_t) n);
    }
    // Epoll is told only when the queue starts or stops waiting. EPOLLOUT left on with nothing to
    // send would keep waking the loop.
    if (writesWatched != ! output.empty())
    {
        writesWatched = ! output.empty();
        updateInterest();
    }
    return ! failed;
}

void SocketTransport::stopReading()
{
    reading = false;
    updateInterest();
}

void SocketTransport::updateInterest()
{
    if (id == 0)
        return;
    epoll_event event {};
    event.events = (reading ? (uint32_t) EPOLLIN : 0u) | (writesWatched ? (uint32_t) EPOLLOUT : 0u);
    event.data.u64 = (uint64_t) id;
    ::epoll_ctl (epollFd, EPOLL_CTL_MOD, socketFd, &event);
}

void SocketTransport::close()
{
    if (socketFd < 0)
        return;
    // The last answer (why it is closed) goes out if the socket takes it at once.
    if (! output.empty() && ! failed)
        [[maybe_unused]] const auto sent = ::send (socketFd, output.data(), output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (id != 0)
        ::epoll_ctl (epollFd, EPOLL_CTL_DEL, socketFd, nullptr);
    ::close (socketFd);
    // Makes a second close(), or the destructor after it, do nothing.
    socketFd = -1;
}
} // namespace tavo::service
