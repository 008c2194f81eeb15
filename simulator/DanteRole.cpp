/*
 * Runs a UDP endpoint for one simulated device on a background thread. start() binds the socket
 * and then launches a Worker, whose loop feeds datagrams to the device, pumps it and carries out
 * drop requests. The worker keeps its own host for the loop and mirrors it into role.host under
 * the mutex for getHostAddress().
 */
#include "simulator/DanteRole.h"

#include "simulator/SocketSend.h"

namespace tavo::sim
{
class DanteRole::Worker : public juce::Thread
{
public:
    Worker (DanteRole& r) : juce::Thread ("tavo-sim dante"), role (r) {}

    ~Worker() override
    {
        stopThread (3000);
        // Runs once the thread has been stopped, so the loop no longer uses host; the empty reason
        // makes event() print nothing.
        forgetHost ({});
    }

    bool bind()
    {
        refuseSharedBinding (socket.getRawSocketHandle());
        return socket.bindToPort (role.config.port, role.config.address);
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            if (socket.waitUntilReady (true, 2) == 1)
                receive();
            role.device.pump();
            // The host test comes first, so without a host the device is not asked for a drop
            // request.
            if (host.isNotEmpty() && role.device.takeDropRequest())
                forgetHost ("Dante: dropped host " + host + " (fault)");
        }
    }

private:
    void event (const juce::String& line)
    {
        if (role.events && line.isNotEmpty())
            role.events (line);
    }

    void receive()
    {
        uint8_t buffer[4096];
        juce::String sender;
        int senderPort = 0;
        const int n = socket.read (buffer, (int) sizeof (buffer), false, sender, senderPort);
        if (n <= 0 || sender.isEmpty())
            return;

        // Only the address is compared, so a new source port on the same host keeps the
        // connection. For a new address the output is set before connectionOpened() and receive(),
        // which gives the answers to this first datagram a destination.
        if (sender != host)
        {
            if (host.isNotEmpty())
                forgetHost ({});
            setHost (sender);
            role.device.setOutput ([this] (const uint8_t* bytes, int length) { socket.write (host, role.config.hostPort, bytes, length); });
            role.device.connectionOpened();
            event ("Dante: host " + sender + ", answering to port " + juce::String (role.config.hostPort));
        }
        role.device.receive (buffer, n);
    }

    void setHost (const juce::String& address)
    {
        host = address;
        const std::lock_guard<std::mutex> guard (role.mutex);
        role.host = address;
    }

    void forgetHost (const juce::String& reason)
    {
        if (host.isEmpty())
            return;
        // The output goes first, so that closing the connection finds no way to the old host.
        role.device.setOutput (nullptr);
        role.device.connectionClosed();
        setHost ({});
        event (reason);
    }

    DanteRole& role;
    juce::DatagramSocket socket { false };
    juce::String host; // read and written on this thread only
};

DanteRole::DanteRole (SimulatedDevice& d, Config c, EventSink e)
    : device (d)
    , config (std::move (c))
    , events (std::move (e))
{
}

DanteRole::~DanteRole()
{
    stop();
}

bool DanteRole::start()
{
    // An earlier worker must release the port before the new one binds it.
    stop();
    auto w = std::make_unique<Worker> (*this);
    const auto where = config.address + ":" + juce::String (config.port);
    if (! w->bind())
    {
        if (events)
            events ("Dante: cannot listen on " + where + " (UDP)");
        return false;
    }
    worker = std::move (w);
    worker->startThread();
    if (events)
        events ("Dante: listening on " + where);
    return true;
}

void DanteRole::stop()
{
    worker.reset();
}

juce::String DanteRole::getHostAddress() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return host;
}
} // namespace tavo::sim
