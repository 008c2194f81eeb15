// The control service's clients: the socket's accepted and read, lines taken from any transport,
// answers queued, slow and silent clients dropped.
#include "service/ServiceClient.h"
#include "service/SocketTransport.h"

#include "devices/protocol/CMidiDevice.h"
#include "log/ProgramLog.h"
#include "platform/MillisecondClock.h"
#include "scenes/LoadRunner.h"

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavo::service
{
namespace
{
    // Shares epoll's data field with the client ids, and connect() returns 0 for a refusal, so no
    // client may have the id 0.
    constexpr uint64_t listenerTag = 0;
    constexpr size_t readChunk = 16 * 1024;
    constexpr size_t readPerPump = 64 * 1024; // then the next client's turn
    constexpr int acceptsPerPump = 32;

    // Compares times across a wrap of the 32-bit counter: now 5 and time 0xFFFFFFFB differ by 10,
    // so now is later. Holds while the two are less than 2^31 ms (about 24 days) apart.
    bool isLater (juce::uint32 now, juce::uint32 time) { return (juce::int32) (now - time) >= 0; }
} // namespace

// Uses the caller's scene load runner if options brings one, otherwise makes its own. Members are
// initialised in the order the class declares them, so options and ownSceneLoads must be declared
// before sceneLoads. The endpoint must not be null.
ControlService::ControlService (std::unique_ptr<ControlEndpoint> listening, DeviceManager& manager, ServiceOptions serviceOptions)
    : endpoint (std::move (listening)), devices (manager), options (std::move (serviceOptions)),
      ownSceneLoads (options.sceneLoads == nullptr ? std::make_unique<scenes::LoadRunner> (devices) : nullptr),
      sceneLoads (options.sceneLoads != nullptr ? *options.sceneLoads : *ownSceneLoads)
{
    // The hex text has no leading zeros of its own; the padding keeps epoch at 16 digits.
    epoch = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16);
    epollFd = ::epoll_create1 (EPOLL_CLOEXEC);
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = listenerTag;
    ::epoll_ctl (epollFd, EPOLL_CTL_ADD, endpoint->fd(), &event);

    devices.addDeviceListener (this);
    // Converters that were active before the listener was added are taken in by the same path as
    // later ones.
    for (auto* device : devices.getActiveDevices())
        deviceActivated (*device);
    logLine ("Serving the " + endpoint->path().getFullPathName() + " control socket");
}

// Callbacks from loads and devices are cut off first, so none reaches a service whose clients are
// going. The epoll descriptor is closed last because the socket transports were given it.
ControlService::~ControlService()
{
    sceneLoads.release (this); // they go on rising, unheard
    devices.removeDeviceListener (this);
    for (auto* device : devices.getActiveDevices())
        device->RemoveListener (this);
    for (auto& [id, client] : clients)
        client->transport->close();
    clients.clear();
    ::close (epollFd);
}

// Does the waiting socket work without blocking (the epoll timeout is 0), at most 64 events a
// call. Clients that fail on the way are only marked; reapClosed() removes them at the end, after
// flushChanges().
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
        // Events carry an id and not a pointer, so one for a client that has gone simply finds
        // nothing.
        auto* client = clientWithId ((int) events[i].data.u64);
        if (client == nullptr || client->closing)
            continue;
        auto* socket = dynamic_cast<SocketTransport*> (client->transport.get());
        if (socket == nullptr)
            continue;
        if ((events[i].events & EPOLLOUT) != 0 && ! socket->writeReady())
            closeLater (*client, {});
        // A hang-up or error also leads to a read, so that requests sent just before it are still
        // taken before the client is closed below.
        if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 && ! client->closing && ! client->readClosed)
            readFrom (*client);
        if ((events[i].events & (EPOLLHUP | EPOLLERR)) != 0)
            closeLater (*client, {}); // gone both ways: nothing more can reach it
    }
    flushChanges();
    reapClosed();
}

// The timed work: drops idle clients, sends meter frames that are due, then moves scene loads,
// sets and reads along. Closing only marks a client, so the loop over clients stays valid until
// reapClosed() at the end.
void ControlService::tick()
{
    const auto now = tavo::millisecondCounter();
    // Clients of one rate are due together: each converter's frame of a rate is made once a tick.
    std::map<std::pair<juce::String, juce::uint32>, std::string> meterFrames;
    for (auto& [id, client] : clients)
    {
        if (client->closing)
            continue;
        // A client that says nothing, or leaves half a line, holds a place another could use.
        const bool silent = ! client->sentARequest && now - client->connectedAt >= silentClientMs;
        // A partialSince of 0 means that no line is begun, which is why the time itself is never
        // stored as 0.
        const bool stalled = client->partialSince != 0 && now - client->partialSince >= silentClientMs;
        if (silent || stalled)
        {
            send (*client, rpc::errorLine ({}, rpc::idle, silent ? "no request within " + juce::String (silentClientMs / 1000) + " s of connecting" : "a line was left unfinished for " + juce::String (silentClientMs / 1000) + " s"));
            closeLater (*client, silent ? "sent nothing" : "left a line unfinished");
            continue;
        }
        if (client->meterIntervalMs != 0 && isLater (now, client->meterDueAt))
        {
            // Stepping from the due time, not from now, keeps the rate steady: due at 1000 with an
            // interval of 50 and served at 1010, the next is 1050. Served at 1200, 1050 is already
            // past and nextMeterFrame() picks a new time.
            client->meterDueAt += client->meterIntervalMs;
            if (! isLater (client->meterDueAt, now))
                client->meterDueAt = nextMeterFrame (now, client->meterIntervalMs); // fell behind: no burst to catch up
            if (auto* device = deviceWithKey (client->meterConverter))
            {
                const auto group = std::make_pair (client->meterConverter, client->meterIntervalMs);
                auto& frame = meterFrames[group];
                // Empty means not made yet in this tick: the first client due makes the line, the
                // others of the same converter and rate get the same text.
                if (frame.empty())
                    frame = meterLine (*device, meterPeaks[group]);
                send (*client, frame);
            }
        }
    }
    // Peaks are kept only for the rates some client still takes.
    for (auto group = meterPeaks.begin(); group != meterPeaks.end();)
    {
        const bool taken = std::any_of (clients.begin(), clients.end(), [&] (const auto& entry)
                                        { return ! entry.second->closing && entry.second->meterConverter == group->first.first
                                                 && entry.second->meterIntervalMs == group->first.second; });
        group = taken ? std::next (group) : meterPeaks.erase (group);
    }
    sceneLoads.tick();
    finishSets (true);
    finishReads (true);
    flushChanges();
    reapClosed();
}

// Takes over the transport and returns the new client's id, or 0 when the service is full. A
// refused transport has been told why, closed and destroyed by the time this returns.
int ControlService::connect (std::unique_ptr<ClientTransport> transport, ClientReach reach)
{
    // Clients marked as closing still count until reapClosed() takes them out.
    if ((int) clients.size() >= maxClients)
    {
        transport->deliver (rpc::errorLine ({}, rpc::tooManyClients, juce::String (maxClients) + " clients are connected already; try again later"));
        transport->close();
        return 0;
    }
    auto client = std::make_unique<Client>();
    client->id = nextClientId++;
    client->transport = std::move (transport);
    client->reach = reach;
    client->connectedAt = tavo::millisecondCounter();
    // Read before the move, which leaves client null.
    const int id = client->id;
    clients[id] = std::move (client);
    return id;
}

// The way in for transports that bring their own bytes. The client and its transport may be
// destroyed before this returns, if a line or its size got the client closed.
void ControlService::received (int clientId, const char* data, size_t size)
{
    auto* client = clientWithId (clientId);
    if (client == nullptr || client->closing || client->readClosed)
        return;
    take (*client, data, size);
    flushChanges();
    reapClosed();
}

// Only the sending side has ended: a client with sets or reads pending stays connected for its
// answers, unlike in disconnected(), which closes it regardless.
void ControlService::inputEnded (int clientId)
{
    if (auto* client = clientWithId (clientId); client != nullptr && ! client->closing && ! client->readClosed)
        endInput (*client);
    reapClosed();
}

void ControlService::disconnected (int clientId)
{
    if (auto* client = clientWithId (clientId))
        closeLater (*client, {});
    reapClosed();
}

bool ControlService::isConnected (int clientId) const
{
    const auto* client = clientWithId (clientId);
    return client != nullptr && ! client->closing;
}

void ControlService::acceptClients()
{
    for (int i = 0; i < acceptsPerPump; ++i)
    {
        // Any failure ends the round, most often because nobody is waiting. Connections beyond the
        // 32 of one pump stay in the listener's queue, and epoll reports them again.
        const int fd = ::accept4 (endpoint->fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;

        const auto uid = peerUid (fd);
        // peerUid() gives -1 when the user is unknown; that matches no user id here, so such a
        // connection is refused too.
        if (uid != (long) ::getuid())
        {
            logLine ("Control socket: refused a connection from user " + juce::String (uid));
            ::close (fd);
            continue;
        }
        auto transport = std::make_unique<SocketTransport> (fd, epollFd);
        auto* socket = transport.get();
        // After a refusal the transport is already destroyed and socket points at nothing, so it
        // may be used only with a nonzero id.
        if (const int id = connect (std::move (transport)); id != 0)
            socket->watch (id);
    }
}

// Reads until nothing is waiting or 64 KB are taken, which is four full chunks. The client's
// transport must be a SocketTransport; pump() has checked that before the cast.
void ControlService::readFrom (Client& client)
{
    auto& socket = static_cast<SocketTransport&> (*client.transport);
    char buffer[readChunk];
    size_t taken = 0;
    while (taken < readPerPump && ! client.closing && ! client.readClosed)
    {
        const auto n = ::recv (socket.fd(), buffer, sizeof (buffer), MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        {
            closeLater (client, {});
            return;
        }
        // Zero bytes means that the peer has ended its sending side. It may still be reading, so
        // endInput() decides whether to close.
        if (n == 0)
        {
            socket.stopReading();
            endInput (client);
            return;
        }
        if (n < 0)
            break;
        taken += (size_t) n;
        take (client, buffer, (size_t) n);
    }
}

// Cuts the input into lines and keeps the unfinished rest for the next call. From "ab\r\n\ncd" it
// handles "ab", skips the blank line and keeps "cd". A line that closes the client stops the loop,
// so the lines after it are not run.
void ControlService::take (Client& client, const char* data, size_t size)
{
    client.input.append (data, size);
    size_t start = 0;
    for (size_t end; ! client.closing && (end = client.input.find ('\n', start)) != std::string::npos; start = end + 1)
    {
        size_t length = end - start;
        if (length > 0 && client.input[start + length - 1] == '\r')
            --length;
        // The line is passed as a pointer into client.input, so the buffer must not change while
        // it is handled.
        if (length > 0)
            handleLine (client, client.input.data() + start, length);
    }
    client.input.erase (0, start);
    // Measured after the whole lines are cut off, so many short lines arriving together do not
    // count against the limit.
    if (client.input.size() > rpc::maxLineBytes && ! client.closing)
    {
        send (client, rpc::errorLine ({}, rpc::lineTooLong, "a line is at most " + juce::String ((int) rpc::maxLineBytes) + " bytes"));
        closeLater (client, "sent a line over " + juce::String ((int) rpc::maxLineBytes) + " bytes");
    }
    // More bytes of an unfinished line do not restart its clock. jmax turns a counter reading of 0
    // into 1, as 0 stands for no line begun.
    client.partialSince = client.input.empty() ? 0 : (client.partialSince != 0 ? client.partialSince : juce::jmax (1u, tavo::millisecondCounter()));
}

void ControlService::endInput (Client& client)
{
    // The client sent all it will (a line left unfinished is never run); it still gets the
    // answers its sets wait for.
    client.readClosed = true;
    client.input.clear();
    client.partialSince = 0;
    if (! awaitsAnswer (client))
        closeLater (client, {});
}

// The limit is tested before the line is handed over, so the line that would exceed it is not
// queued. From then on dropped discards further lines; closing alone does not, so a last line can
// still follow it.
void ControlService::send (Client& client, const std::string& line)
{
    if (client.dropped)
        return;
    if (client.transport->queuedBytes() + line.size() > maxQueuedBytes)
    {
        logLine ("Control service: client " + juce::String (client.id) + " does not read what it is sent; it is dropped");
        client.dropped = true;
        closeLater (client, {});
        return;
    }
    client.transport->deliver (line);
}

bool ControlService::awaitsAnswer (const Client& client) const
{
    for (const auto& p : pendingSets)
        if (p->clientId == client.id)
            return true;
    for (const auto& p : pendingReads)
        if (p->clientId == client.id)
            return true;
    return false;
}

// Only marks the client, so callers may go on using their reference or iterating over clients. The
// first call wins: a later reason is not logged.
void ControlService::closeLater (Client& client, const juce::String& why)
{
    if (client.closing)
        return;
    client.closing = true;
    if (why.isNotEmpty())
        logLine ("Control service: client " + juce::String (client.id) + " closed: it " + why);
}

// Moves the closing clients out of the map before closing their transports, so the map is already
// whole again when close() runs. They are destroyed as gone goes out of scope.
void ControlService::reapClosed()
{
    std::vector<std::unique_ptr<Client>> gone;
    for (auto it = clients.begin(); it != clients.end();)
    {
        if (it->second->closing)
        {
            gone.push_back (std::move (it->second));
            it = clients.erase (it);
        }
        else
            ++it;
    }
    for (auto& client : gone)
        client->transport->close();
}

ControlService::Client* ControlService::clientWithId (int id) const
{
    const auto it = clients.find (id);
    return it != clients.end() ? it->second.get() : nullptr;
}
} // namespace tavo::service
