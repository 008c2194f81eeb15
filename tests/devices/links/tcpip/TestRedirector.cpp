/*
 * Plays the remote peer for the link tests: it listens for UDP beacons and connects back over TCP
 * to whoever sent one. A single worker thread alternates between reading the connection and
 * handling beacons, while test threads send, close and query. The mutex guards the TCP descriptor,
 * the received bytes and the last payload, which both sides touch.
 */
#include "TestRedirector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavo::test
{
namespace
{
sockaddr_in endpoint (const juce::String& ip, int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons ((uint16_t) port);
    inet_pton (AF_INET, ip.toRawUTF8(), &a.sin_addr);
    return a;
}

bool readable (int fd, int timeoutMs)
{
    // A closed or failed socket also counts as readable, so the recv that follows can detect the
    // end of the connection.
    pollfd p { fd, POLLIN, 0 };
    return ::poll (&p, 1, timeoutMs) > 0;
}
} // namespace

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // Uses the real clock, so a manual clock installed by a test cannot stall or shorten the wait.
    // The condition is tested at least once, even with a timeout of 0.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

TestRedirector::TestRedirector (juce::String ip) : address (std::move (ip))
{
    udp = ::socket (AF_INET, SOCK_DGRAM, 0); // no address reuse: a port someone else holds is refused
    auto local = endpoint (address, 5645);
    if (::bind (udp, (sockaddr*) &local, sizeof (local)) != 0)
    {
        ::close (udp);
        // No thread is started in this case, and the -1 keeps the destructor from closing the
        // socket twice.
        udp = -1;
        return;
    }
    thread = std::thread ([this] { run(); });
}

TestRedirector::~TestRedirector()
{
    // The flag must be set before the join, or run would not end; the sockets are closed only once
    // the thread has stopped using them.
    stopping = true;
    if (thread.joinable())
        thread.join();
    dropConnection();
    if (udp >= 0)
        ::close (udp);
}

void TestRedirector::run()
{
    while (! stopping)
    {
        pumpConnection();
        handleBeacons();
    }
}

void TestRedirector::pumpConnection()
{
    std::lock_guard<std::mutex> sl (lock);
    // A zero timeout, because the lock is held here and a wait would block the test thread.
    if (tcp < 0 || ! readable (tcp, 0))
        return;

    uint8_t buffer[4096];
    const auto n = ::recv (tcp, buffer, sizeof (buffer), MSG_DONTWAIT);
    if (n <= 0)
    {
        ::close (tcp); // the host has gone
        tcp = -1;
        return;
    }
    fromHost.insert (fromHost.end(), buffer, buffer + n);
    if (closeAfterBytes > 0 && fromHost.size() >= (size_t) closeAfterBytes)
    {
        ::close (tcp); // mid-stream, with the host still sending
        tcp = -1;
    }
}

void TestRedirector::handleBeacons()
{
    // The wait of up to 2 ms keeps the worker loop from spinning.
    if (! readable (udp, 2))
        return;

    char buffer[64] = {};
    sockaddr_in sender {};
    socklen_t length = sizeof (sender);
    const auto n = ::recvfrom (udp, buffer, sizeof (buffer) - 1, MSG_DONTWAIT, (sockaddr*) &sender, &length);
    if (n <= 0)
        return;

    {
        std::lock_guard<std::mutex> sl (lock);
        payload = juce::String (buffer, (size_t) n);
    }
    ++beacons;

    bool connected;
    {
        // Released again before connectBack, which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> sl (lock);
        connected = tcp >= 0;
    }
    if (answering && ! connected)
        connectBack (sender);
}

void TestRedirector::connectBack (const sockaddr_in& sender)
{
    // Sleeps in 1 ms steps so that destruction can cut a long delay short. Beacons arriving
    // meanwhile queue in the socket and later find the connection made.
    for (int waited = 0; waited < connectDelayMs && ! stopping; ++waited)
        juce::Thread::sleep (1);

    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose; binding fixes the source address that the host sees.
    auto local = endpoint (address, 0);
    auto host = sender;
    host.sin_port = htons (5646);
    if (::bind (fd, (sockaddr*) &local, sizeof (local)) != 0 || ::connect (fd, (sockaddr*) &host, sizeof (host)) != 0)
    {
        ::close (fd);
        return;
    }
    std::lock_guard<std::mutex> sl (lock);
    // Set before the count rises, so a test that has waited for the connection can send at once.
    tcp = fd;
    ++connections;
}

void TestRedirector::dropConnection()
{
    std::lock_guard<std::mutex> sl (lock);
    if (tcp >= 0)
        ::close (tcp);
    tcp = -1;
}

void TestRedirector::closeConnection()
{
    dropConnection();
}

juce::String TestRedirector::lastBeaconPayload() const
{
    std::lock_guard<std::mutex> sl (lock);
    return payload;
}

bool TestRedirector::waitForConnections (int count, int timeoutMs) const
{
    return waitUntil ([&] { return connections >= count; }, timeoutMs);
}

bool TestRedirector::waitForBytes (size_t count, int timeoutMs) const
{
    return waitUntil ([&] { return received().size() >= count; }, timeoutMs);
}

std::vector<uint8_t> TestRedirector::received() const
{
    std::lock_guard<std::mutex> sl (lock);
    return fromHost;
}

bool TestRedirector::sendToHost (const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> sl (lock);
    // MSG_NOSIGNAL turns a send to a closed host into a plain false instead of a SIGPIPE; a
    // partial send is false too.
    return tcp >= 0 && ::send (tcp, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t) bytes.size();
}
} // namespace tavo::test
