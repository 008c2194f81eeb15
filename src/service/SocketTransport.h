#pragma once

#include "service/ClientTransport.h"

namespace tavo::service
{
/** A client on the control socket: a connected non-blocking Unix socket, watched by the
    service's epoll set with the client's id. Lines the socket does not take at once wait here,
    and the epoll set is asked to say when it can take more. */
class SocketTransport final : public ClientTransport
{
public:
    SocketTransport (int connectedFd, int epollFd);
    ~SocketTransport() override;

    /** Joins the epoll set under the client's id. */
    void watch (int clientId);

    void deliver (const std::string& line) override;
    size_t queuedBytes() const override { return output.size(); }
    void close() override;

    /** The socket can take more (EPOLLOUT). False when it failed. */
    bool writeReady();
    /** The client shut its sending side: only writes are watched from now on. */
    void stopReading();

    int fd() const noexcept { return socketFd; }

private:
    bool flush();
    void updateInterest();

    int socketFd = -1, epollFd = -1, id = 0;
    std::string output;
    bool writesWatched = false, reading = true, failed = false;

    JUCE_DECLARE_NON_COPYABLE (SocketTransport)
};
} // namespace tavo::service
