/*
 * Joins one UDP socket to the OSC bridge. start() checks the settings and binds; after it,
 * runOnMessageLoop() has the event loop call pump() when datagrams arrive and a timer call tick().
 * pump() takes each datagram through mayHear and readPacket to the bridge, whose replies come back
 * through sendTo and leave from the same socket.
 */
#include "remote/osc/OscRemote.h"

#include "remote/osc/OscPacket.h"

#include "log/ProgramLog.h"
#include "platform/MillisecondClock.h"

#include <arpa/inet.h>

namespace tavo::osc
{
namespace
{
    constexpr juce::uint32 refusedLogEveryMs = 60000;
    constexpr size_t maxRefusedLogged = 256;

    bool isIpv4 (const juce::String& text)
    {
        in_addr a {};
        return ::inet_pton (AF_INET, text.toRawUTF8(), &a) == 1;
    }
} // namespace

bool OscRemote::isLoopback (const juce::String& ip)
{
    // The full address check comes first, so a name such as 127.example does not count as
    // loopback.
    return isIpv4 (ip) && ip.startsWith ("127.");
}

OscRemote::OscRemote (service::ControlService& service, OscConfig config)
    : settings (std::move (config)),
      bridge (service, [this] (const Sender& to, const juce::OSCMessage& m) { sendTo (to, m); })
{
    // One byte more than a packet may have, so a datagram that is too long reads as 8193 bytes and
    // readPacket refuses it instead of seeing it cut to a valid size.
    buffer.malloc (maxPacketBytes + 1);
}

OscRemote::~OscRemote()
{
    // The timer and the socket callback both use this object, so they stop before its members go.
    clock.stopTimer();
    if (onLoop)
        juce::LinuxEventLoop::unregisterFdCallback (socket.getRawSocketHandle());
    sender.disconnect();
}

juce::String OscRemote::start()
{
    const auto& address = settings.address;
    if (! isIpv4 (address))
        return "\"" + address + "\" is not an IPv4 address";
    for (const auto& ip : settings.allowed)
        if (! isIpv4 (ip))
            return "the allow-list's \"" + ip + "\" is not an IPv4 address";
    if (! isLoopback (address) && settings.allowed.isEmpty())
        return "OSC on " + address + " needs an allow-list of the senders it may hear";
    if (settings.port < 0 || settings.port > 65535)
        return "a port is 0 .. 65535";
    if (! socket.bindToPort (settings.port, address))
        return "cannot listen on " + address + ":" + juce::String (settings.port) + " (" + juce::String (std::strerror (errno)) + ")";
    // The target given here is a placeholder, as sendTo names the receiver for every message.
    sender.connectToSocket (socket, "127.0.0.1", juce::jmax (1, port()));
    logLine ("OSC listens on " + address + ":" + juce::String (port()) + (isLoopback (address) ? "" : ", hearing " + settings.allowed.joinIntoString (", ")));
    return {};
}

void OscRemote::runOnMessageLoop()
{
    if (onLoop || socket.getRawSocketHandle() < 0)
        return;
    onLoop = true;
    juce::LinuxEventLoop::registerFdCallback (socket.getRawSocketHandle(), [this] (int) { pump(); });
    clock.startTimer (16);
}

int OscRemote::port() const
{
    return socket.getBoundPort();
}

bool OscRemote::mayHear (const juce::String& ip)
{
    if (isLoopback (ip) || settings.allowed.contains (ip))
        return true;
    const auto now = tavo::millisecondCounter();
    auto it = refusedLogged.find (ip);
    if (it == refusedLogged.end() || now - it->second >= refusedLogEveryMs)
    {
        // Bounds the memory that many source addresses can take; after the clear, an address may
        // be logged again within its minute.
        if (refusedLogged.size() >= maxRefusedLogged)
            refusedLogged.clear();
        refusedLogged[ip] = now;
        logLine ("OSC: refused a datagram from " + ip + ", which is not on the allow-list");
    }
    return false;
}

void OscRemote::pump()
{
    bridge.drain();
    // Datagrams beyond the limit wait in the socket for the next call.
    for (int i = 0; i < datagramsPerPump; ++i)
    {
        Sender from;
        const int n = socket.read (buffer.getData(), (int) maxPacketBytes + 1, false, from.ip, from.port);
        if (n <= 0)
            return;
        // Comes before parsing, so an unlisted sender gets no error reply either.
        if (! mayHear (from.ip))
            continue;
        const auto packet = readPacket (buffer.getData(), (size_t) n);
        if (! packet.ok())
        {
            sendTo (from, juce::OSCMessage (juce::OSCAddressPattern ("/tavo/error"), juce::String ("(packet)"), packet.error));
            continue;
        }
        for (const auto& message : packet.messages)
            bridge.receive (from, message);
    }
}

void OscRemote::sendTo (const Sender& to, const juce::OSCMessage& message)
{
    if (to.port > 0)
        sender.sendToIPAddress (to.ip, to.port, message);
}
} // namespace tavo::osc
