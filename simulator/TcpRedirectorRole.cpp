/*
 * A worker thread alternates between two states, told apart by whether connection is null: waiting
 * for a beacon datagram, and moving bytes between the TCP socket and the device. Host bytes go to
 * receive(); the device's bytes come back through an output lambda that writes to the socket.
 * After either step the loop pumps the device, then handles a failed send or a requested drop, and
 * closeConnection leads back to waiting.
 */
#include "simulator/TcpRedirectorRole.h"

#include "simulator/SocketSend.h"

namespace tavo::sim
{
class TcpRedirectorRole::Worker : public juce::Thread
{
public:
    Worker (TcpRedirectorRole& r) : juce::Thread ("tavo-sim tcp"), role (r) {}

    ~Worker() override
    {
        // The thread ends before the connection is closed here, since run() uses the same socket.
        // The empty reason keeps this close silent.
        stopThread (3000);
        closeConnection ({});
    }

    bool bind()
    {
        beacons = std::make_unique<juce::DatagramSocket> (false);
        refuseSharedBinding (beacons->getRawSocketHandle());
        return beacons->bindToPort (role.config.beaconPort, role.config.address);
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            if (connection == nullptr)
                awaitBeacon();
            else
                exchange();
            role.device.pump();

            // The output lambda only raises this flag: it runs inside the device's calls, while
            // the connection is still in use, so closing is left to this point.
            if (connection != nullptr && sendFailed)
                closeConnection ("TCP: connection lost (send failed)");
            if (connection != nullptr && role.device.takeDropRequest())
                closeConnection ("TCP: connection dropped (fault)");
        }
    }

private:
    void event (const juce::String& line)
    {
        if (role.events && line.isNotEmpty())
            role.events (line);
    }

    void awaitBeacon()
    {
        if (beacons->waitUntilReady (true, 10) != 1)
            return;

        uint8_t buffer[64];
        juce::String sender;
        int senderPort = 0;
        const int n = beacons->read (buffer, (int) sizeof (buffer), false, sender, senderPort);
        if (n != 4 || std::memcmp (buffer, beacon, 4) != 0)
            return; // only the exact beacon counts

        const auto target = sender + ":" + juce::String (role.config.hostPort);
        event ("TCP: beacon from " + sender + ", connecting to " + target);
        auto socket = std::make_unique<juce::StreamingSocket>();
        if (! socket->connect (sender, role.config.hostPort, role.config.connectTimeoutMs))
        {
            event ("TCP: could not connect to " + target);
            return;
        }

        setNoDelay (socket->getRawSocketHandle());
        connection = std::move (socket);
        sendFailed = false;
        // Installed after connection is in place, since the lambda dereferences it, and before
        // connectionOpened(), so that whatever the device sends from then on has a way out. After
        // one failed send the rest is discarded until run() closes.
        role.device.setOutput ([this] (const uint8_t* bytes, int length)
                               {
                                   if (! sendFailed && ! sendAll (connection->getRawSocketHandle(), bytes, length))
                                       sendFailed = true;
                               });
        role.device.connectionOpened();
        role.connected = true;
        ++role.connections;
        event ("TCP: connected to " + target);
    }

    void exchange()
    {
        // Beacons that arrive while connected are answered by nobody: the host is still beaconing
        // only until it sees our connection.
        uint8_t scratch[64];
        while (beacons->waitUntilReady (true, 0) == 1 && beacons->read (scratch, (int) sizeof (scratch), false) > 0)
        {
        }

        // The 2 ms wait paces the loop while connected, so pump() still runs often when the host
        // is silent.
        const int ready = connection->waitUntilReady (true, 2);
        if (ready < 0)
        {
            closeConnection ("TCP: connection lost");
            return;
        }
        if (ready == 0)
            return;

        uint8_t buffer[4096];
        // A stream socket that is readable but yields 0 bytes has been closed by the peer, so 0
        // ends the connection just as an error does.
        const int n = connection->read (buffer, (int) sizeof (buffer), false);
        if (n > 0)
            role.device.receive (buffer, n);
        else
            closeConnection ("TCP: connection closed by the host");
    }

    void closeConnection (const juce::String& reason)
    {
        if (connection == nullptr)
            return;
        // The output is removed first because the lambda uses connection, which is destroyed
        // below.
        role.device.setOutput (nullptr);
        role.device.connectionClosed();
        connection->close();
        connection.reset();
        role.connected = false;
        event (reason);
        if (reason.isNotEmpty())
            event ("TCP: waiting for a beacon on " + role.config.address + ":" + juce::String (role.config.beaconPort));
    }

    TcpRedirectorRole& role;
    std::unique_ptr<juce::DatagramSocket> beacons;
    std::unique_ptr<juce::StreamingSocket> connection;
    bool sendFailed = false;
};

TcpRedirectorRole::TcpRedirectorRole (SimulatedDevice& d, Config c, EventSink e)
    : device (d)
    , config (std::move (c))
    , events (std::move (e))
{
}

TcpRedirectorRole::~TcpRedirectorRole()
{
    stop();
}

bool TcpRedirectorRole::start()
{
    stop();
    auto w = std::make_unique<Worker> (*this);
    const auto where = config.address + ":" + juce::String (config.beaconPort);
    // Binding happens on the caller's thread so that failure can be returned; the worker's thread
    // has not started yet, and w is simply discarded.
    if (! w->bind())
    {
        if (events)
            events ("TCP: cannot listen for beacons on " + where + " (UDP)");
        return false;
    }
    worker = std::move (w);
    worker->startThread();
    if (events)
        events ("TCP: waiting for a beacon on " + where);
    return true;
}

void TcpRedirectorRole::stop()
{
    worker.reset();
}
} // namespace tavo::sim
