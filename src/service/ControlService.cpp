// The control service's sockets: accepting, reading lines, writing answers, dropping clients.
#include "service/ServiceClient.h"

#include "devices/protocol/CMidiDevice.h"
#include "log/ProgramLog.h"
#include "platform/MillisecondClock.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavo::service
{
namespace
{
    constexpr uint64_t listenerTag = 0;
    constexpr size_t readChunk = 16 * 1024;
    constexpr size_t readPerPump = 64 * 1024; // then the next client's turn
    constexpr int acceptsPerPump = 32;

    bool isLater (juce::uint32 now, juce::uint32 time) { return (juce::int32) (now - time) >= 0; }
} // namespace

ControlService::ControlService (std::unique_ptr<ControlEndpoint> listening, DeviceManager& manager, ServiceOptions serviceOptions)
    : endpoint (std::move (listening)), devices (manager), options (std::move (serviceOptions))
{
    epoch = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16);
    epollFd = ::epoll_create1 (EPOLL_CLOEXEC);
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = listenerTag;
    ::epoll_ctl (epollFd, EPOLL_CTL_ADD, endpoint->fd(), &event);

    devices.addDeviceListener (this);
    for (auto* device : devices.getActiveDevices())
        deviceActivated (*device);
    logLine ("Serving the " + endpoint->path().getFullPathName() + " control socket");
}

ControlService::~ControlService()
{
    devices.removeDeviceListener (this);
    for (auto* device : devices.getActiveDevices())
        device->RemoveListener (this);
    for (auto& [id, client] : clients)
        ::close (client->fd);
    clients.clear();
    ::close (epollFd);
}

void ControlService::pump()
{
    epoll_event events[64];
    const int n = ::epoll_wait (epollFd, events, (int) std::size (events), 0);
    for (int i = 0; i < n; ++i)
    {
        if (events[i].data.u64 == listenerTag)
        {
            acceptClients();
            continue;
        }
        auto* client = clientWithId ((int) events[i].data.u64);
        if (client == nullptr || client->closing)
            continue;
        if ((events[i].events & EPOLLOUT) != 0)
            writeTo (*client);
        if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 && ! client->closing && ! client->readClosed)
            readFrom (*client);
        if ((events[i].events & (EPOLLHUP | EPOLLERR)) != 0)
            closeLater (*client, {}); // gone both ways: nothing more can reach it
    }
    flushChanges();
    reapClosed();
}

void ControlService::tick()
{
    const auto now = tavo::millisecondCounter();
    // Clients of one rate are due together: each converter's meter frame is made once a tick.
    std::map<juce::String, std::string> meterFrames;
    for (auto& [id, client] : clients)
    {
        if (client->closing)
            continue;
        // A client that says nothing, or leaves half a line, holds a place another could use.
        const bool silent = ! client->sentARequest && now - client->connectedAt >= silentClientMs;
        const bool stalled = client->partialSince != 0 && now - client->partialSince >= silentClientMs;
        if (silent || stalled)
        {
            send (*client, rpc::errorLine ({}, rpc::idle, silent ? "no request within " + juce::String (silentClientMs / 1000) + " s of connecting" : "a line was left unfinished for " + juce::String (silentClientMs / 1000) + " s"));
            closeLater (*client, silent ? "sent nothing" : "left a line unfinished");
            continue;
        }
        if (client->meterIntervalMs != 0 && isLater (now, client->meterDueAt))
        {
            client->meterDueAt += client->meterIntervalMs;
            if (! isLater (client->meterDueAt, now))
                client->meterDueAt = nextMeterFrame (now, client->meterIntervalMs); // fell behind: no burst to catch up
            if (auto* device = deviceWithKey (client->meterConverter))
            {
                auto& frame = meterFrames[client->meterConverter];
                if (frame.empty())
                    frame = meterLine (*device);
                send (*client, frame);
            }
        }
    }
    finishSets (true);
    flushChanges();
    reapClosed();
}

void ControlService::acceptClients()
{
    for (int i = 0; i < acceptsPerPump; ++i)
    {
        const int fd = ::accept4 (endpoint->fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;

        const auto uid = peerUid (fd);
        if (uid != (long) ::getuid())
        {
            logLine ("Control socket: refused a connection from user " + juce::String (uid));
            ::close (fd);
            continue;
        }
        if ((int) clients.size() >= maxClients)
        {
            const auto line = rpc::errorLine ({}, rpc::tooManyClients, juce::String (maxClients) + " clients are connected already; try again later");
            [[maybe_unused]] const auto sent = ::send (fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close (fd);
            continue;
        }

        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->id = nextClientId++;
        client->connectedAt = tavo::millisecondCounter();
        epoll_event event {};
        event.events = EPOLLIN;
        event.data.u64 = (uint64_t) client->id;
        ::epoll_ctl (epollFd, EPOLL_CTL_ADD, fd, &event);
        clients[client->id] = std::move (client);
    }
}

void ControlService::readFrom (Client& client)
{
    char buffer[readChunk];
    size_t taken = 0;
    while (taken < readPerPump && ! client.closing)
    {
        const auto n = ::recv (client.fd, buffer, sizeof (buffer), MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        {
            closeLater (client, {});
            return;
        }
        if (n == 0)
        {
            // The client sent all it will (a line left unfinished is never run); it still gets
            // the answers its sets wait for.
            client.readClosed = true;
            client.input.clear();
            client.partialSince = 0;
            updateInterest (client);
            if (! awaitsAnswer (client))
                closeLater (client, {});
            return;
        }
        if (n < 0)
            break;
        taken += (size_t) n;
        client.input.append (buffer, (size_t) n);

        size_t start = 0;
        for (size_t end; ! client.closing && (end = client.input.find ('\n', start)) != std::string::npos; start = end + 1)
        {
            size_t length = end - start;
            if (length > 0 && client.input[start + length - 1] == '\r')
                --length;
            if (length > 0)
                handleLine (client, client.input.data() + start, length);
        }
        client.input.erase (0, start);
        if (client.input.size() > rpc::maxLineBytes && ! client.closing)
        {
            send (client, rpc::errorLine ({}, rpc::lineTooLong, "a line is at most " + juce::String ((int) rpc::maxLineBytes) + " bytes"));
            closeLater (client, "sent a line over " + juce::String ((int) rpc::maxLineBytes) + " bytes");
        }
        client.partialSince = client.input.empty() ? 0 : (client.partialSince != 0 ? client.partialSince : juce::jmax (1u, tavo::millisecondCounter()));
    }
}

void ControlService::send (Client& client, const std::string& line)
{
    if (client.fd < 0)
        return;
    if (client.output.size() + line.size() > maxQueuedBytes)
    {
        logLine ("Control socket: client " + juce::String (client.id) + " does not read what it is sent; it is dropped");
        client.output.clear();
        closeLater (client, {});
        return;
    }
    client.output += line;
    if (! client.writesWatched)
        writeTo (client);
}

void ControlService::writeTo (Client& client)
{
    while (! client.output.empty())
    {
        const auto n = ::send (client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0)
        {
            client.output.clear();
            closeLater (client, {});
            return;
        }
        client.output.erase (0, (size_t) n);
    }
    watchWrites (client, ! client.output.empty());
}

void ControlService::watchWrites (Client& client, bool on)
{
    if (client.writesWatched == on || client.fd < 0)
        return;
    client.writesWatched = on;
    updateInterest (client);
}

void ControlService::updateInterest (Client& client)
{
    epoll_event event {};
    event.events = (client.readClosed ? 0u : (uint32_t) EPOLLIN) | (client.writesWatched ? (uint32_t) EPOLLOUT : 0u);
    event.data.u64 = (uint64_t) client.id;
    ::epoll_ctl (epollFd, EPOLL_CTL_MOD, client.fd, &event);
}

bool ControlService::awaitsAnswer (const Client& client) const
{
    for (const auto& p : pendingSets)
        if (p->clientId == client.id)
            return true;
    return false;
}

void ControlService::closeLater (Client& client, const juce::String& why)
{
    if (client.closing)
        return;
    client.closing = true;
    if (why.isNotEmpty())
        logLine ("Control socket: client " + juce::String (client.id) + " closed: it " + why);
}

void ControlService::reapClosed()
{
    for (auto it = clients.begin(); it != clients.end();)
    {
        auto& client = *it->second;
        if (! client.closing)
        {
            ++it;
            continue;
        }
        // The last answer (why it is closed) goes out if the socket takes it at once.
        if (! client.output.empty())
            [[maybe_unused]] const auto sent = ::send (client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::epoll_ctl (epollFd, EPOLL_CTL_DEL, client.fd, nullptr);
        ::close (client.fd);
        it = clients.erase (it);
    }
}

ControlService::Client* ControlService::clientWithId (int id) const
{
    const auto it = clients.find (id);
    return it != clients.end() ? it->second.get() : nullptr;
}
} // namespace tavo::service
