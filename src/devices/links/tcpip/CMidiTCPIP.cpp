/*
 * Reaches a device over TCP by inviting it to connect back. An attempt sends small UDP beacons to
 * a chosen address while listening on a TCP port, and adopts the first acceptable peer as the
 * connection. Write and Read then use that socket, and the time of the last received data decides
 * whether Write reports the device as answering. The constructor, Start and Read can each run an
 * attempt, which blocks the caller until a peer is adopted, the time runs out or a step fails.
 */
#include "devices/links/tcpip/CMidiTCPIP.h"

#include "devices/links/tcpip/BeaconNetwork.h"
#include "devices/links/tcpip/SocketIo.h"
#include "platform/MillisecondClock.h"

#include <atomic>
#include <cstring>

namespace
{
// Process-wide: a subnet search that timed out makes the next one (of any link) use the other mask.
std::atomic<bool> wideSubnetMask { false };

// An array of four characters without a terminating zero, so sizeof gives exactly the four bytes
// to send.
const char beacon[4] = { 'k', 'r', 'a', 'v' };
} // namespace

CMidiTCPIP::CMidiTCPIP (const juce::String& address) : fixedAddress (address.trim())
{
    // Must come before the attempt, because chooseDestination reads hostName. If the attempt
    // fails, the object simply stays unconnected and Start or Read tries again.
    hostName[0] = 0;
    attemptConnection();
}

CMidiTCPIP::~CMidiTCPIP()
{
    closeConnection();
}

void CMidiTCPIP::closeConnection()
{
    // Pending output is finished while the socket still exists; resetting the connection destroys
    // it.
    if (connection != nullptr && connection->isConnected())
        tavo::finishSending (connection->getRawSocketHandle(), 200);
    connection.reset();
}

juce::String CMidiTCPIP::currentSubnetMask()
{
    return wideSubnetMask ? "255.255.0.0" : "255.255.255.0";
}

void CMidiTCPIP::SetDeviceName (const char* name)
{
    // Null becomes an empty name. The name is read only when a destination is chosen, so a change
    // affects the next attempt and not the current connection.
    juce::String (name != nullptr ? name : "").copyToUTF8 (hostName, hostNameSize);
}

bool CMidiTCPIP::GetConnectionName (uint16_t, char* buffer, int bufferSize)
{
    if (connection == nullptr || buffer == nullptr || bufferSize <= 0)
        return false;
    juce::String ("TCP/IP").copyToUTF8 (buffer, (size_t) bufferSize);
    return true;
}

bool CMidiTCPIP::IsOpen (uint16_t)
{
    return connection != nullptr;
}

bool CMidiTCPIP::Start (uint16_t)
{
    return connection != nullptr || attemptConnection();
}

bool CMidiTCPIP::Stop (uint16_t)
{
    closeConnection();
    return true;
}

bool CMidiTCPIP::Write (uint16_t, const uint8_t* bytes, int length)
{
    // Unlike Read, this does not try to connect; without a connection it just fails.
    if (connection == nullptr || ! connection->isConnected() || bytes == nullptr)
        return false;
    if (! tavo::sendAll (connection->getRawSocketHandle(), bytes, length))
        return false;

    // Sent; but a device that has said nothing for a while is reported as not answering.
    return tavo::millisecondCounter() - lastReceived <= replyWindowMs;
}

bool CMidiTCPIP::Read (uint16_t, uint8_t* buffer, int capacity, int& bytesRead)
{
    bytesRead = 0;
    // A missing connection is set up right here, so this call can block for a whole attempt.
    if (connection == nullptr && ! attemptConnection())
        return false;
    if (buffer == nullptr || capacity <= 0)
        return true;

    std::memset (buffer, 0, (size_t) capacity);
    // A result below 1 is still reported as success with no bytes, and it leaves lastReceived
    // alone, so the reply window checked by Write keeps running.
    const int received = tavo::receiveNow (connection->getRawSocketHandle(), buffer, capacity);
    if (received >= 1)
    {
        bytesRead = received;
        lastReceived = tavo::millisecondCounter();
    }
    return true;
}

void CMidiTCPIP::AwaitInput (uint16_t, int microseconds)
{
    if (connection != nullptr)
        tavo::waitUntilReadable (connection->getRawSocketHandle(), microseconds);
}

// Picks the beacon target in order of precedence: the fixed address, then the host name, then the
// subnet broadcast. The second member of the result names the only peer that may connect; empty
// accepts whoever connects.
CMidiTCPIP::Destination CMidiTCPIP::chooseDestination() const
{
    auto& network = tavo::beaconNetwork();

    if (fixedAddress.isNotEmpty())
    {
        // There is no fallback here: a fixed address that does not resolve gives an empty
        // destination, and attemptConnection gives up at once. An unresolvable host name, by
        // contrast, falls through to the broadcast.
        const auto address = network.resolveHost (fixedAddress);
        return { address, address };
    }

    if (hostName[0] != 0)
        if (auto address = network.resolveHost (hostName); address.isNotEmpty())
            return { address, {} };

    return { network.subnetBroadcastAddress (network.localAddress(), currentSubnetMask()), {} };
}

// Takes ownership of the peer in either case; a rejected one is destroyed on return, which closes
// its socket.
bool CMidiTCPIP::adopt (std::unique_ptr<juce::StreamingSocket> peer, const Destination& destination)
{
    if (peer == nullptr)
        return false;
    if (destination.requiredPeer.isNotEmpty() && peer->getHostName() != destination.requiredPeer)
        return false; // someone else answered: close it and keep waiting for the chosen host

    tavo::setStreamOptions (peer->getRawSocketHandle(), socketBufferBytes);
    connection = std::move (peer);
    ++connectionCount;
    // Starts the reply window at the moment of connection, so that Write does not measure from an
    // earlier connection.
    lastReceived = tavo::millisecondCounter();
    return true;
}

bool CMidiTCPIP::isListenPortHeld()
{
    juce::StreamingSocket probe;
    // Tests the port by trying to listen on it; a successful probe releases it again on return.
    // Any other reason for the listener to fail also counts as held.
    return ! probe.createListener (listenPort, tavo::beaconNetwork().listenAddress());
}

bool CMidiTCPIP::attemptConnection()
{
    connection.reset();

    const auto destination = chooseDestination();
    if (destination.address.isEmpty())
        return false;

    juce::DatagramSocket sender (true); // 64 KiB buffers, broadcast allowed
    if (sender.getRawSocketHandle() < 0 || ! tavo::setNonBlocking (sender.getRawSocketHandle()))
        return false;

    juce::StreamingSocket listener; // address reuse and the system's maximum backlog
    // The listener is ready before the first beacon leaves, so a quick answer finds an open port.
    // Non-blocking mode keeps the accept from hanging if a peer vanishes after the wait reported
    // it.
    if (! listener.createListener (listenPort, tavo::beaconNetwork().listenAddress())
        || ! tavo::setNonBlocking (listener.getRawSocketHandle()))
        return false;

    const auto start = tavo::millisecondCounter();
    // Placed just over one interval in the past, so the first pass of the loop sends a beacon
    // immediately.
    auto lastBeacon = start - (beaconIntervalMs + 1);

    for (;;)
    {
        const auto now = tavo::millisecondCounter();
        if (now - start > attemptMs)
        {
            wideSubnetMask = ! wideSubnetMask;
            return false;
        }

        if (now - lastBeacon > beaconIntervalMs)
        {
            if (sender.write (destination.address, beaconPort, beacon, (int) sizeof (beacon)) == 0)
                return false;
            lastBeacon = now;
        }

        // Wait at most a millisecond for the peer, so that the attempt does not spin the CPU.
        if (listener.waitUntilReady (true, 1) > 0)
            if (adopt (std::unique_ptr<juce::StreamingSocket> (listener.waitForNextConnection()), destination))
                return true;
    }
}
