#pragma once

#include "remote/osc/OscBridge.h"
#include "remote/osc/OscConfig.h"

#include <juce_events/juce_events.h>

#include <map>

namespace tavo::osc
{
/** OSC over UDP: one socket, its datagrams read on the message thread without waiting (at most
    datagramsPerPump at a time, so a flood cannot hold the window), each read whole as a packet
    (remote/osc/OscPacket.h) and handed to the bridge to the control service. Replies and feedback
    leave from the same socket. Senders neither on this computer nor on the allow-list are not
    answered; their first datagram in a minute is logged. */
class OscRemote
{
public:
    OscRemote (service::ControlService& service, OscConfig config);
    ~OscRemote();

    /** Binds the socket. Empty when it listens, else why not (an address that is not one of
        this computer's, a non-loopback address without an allow-list, a port in use). */
    juce::String start();

    /** Puts the socket on the message loop and the bridge's clock on a timer; tests call pump()
        and tick() themselves instead. */
    void runOnMessageLoop();

    /** Reads the datagrams waiting, without waiting for more. */
    void pump();
    void tick() { bridge.tick(); }

    int port() const;
    const OscConfig& config() const noexcept { return settings; }
    int senderCount() const noexcept { return bridge.senderCount(); }

    static constexpr int datagramsPerPump = 256;

    /** Whether an address is a loopback address (127.0.0.0/8). */
    static bool isLoopback (const juce::String& ip);

private:
    struct Clock : juce::Timer
    {
        explicit Clock (OscRemote& r) : remote (r) {}
        void timerCallback() override { remote.tick(); }
        OscRemote& remote;
    };

    void sendTo (const Sender& to, const juce::OSCMessage& message);
    bool mayHear (const juce::String& ip);

    OscConfig settings;
    juce::DatagramSocket socket;
    juce::OSCSender sender;
    OscBridge bridge;
    Clock clock { *this };
    bool onLoop = false;
    std::map<juce::String, juce::uint32> refusedLogged; // sender: when last logged
    juce::HeapBlock<char> buffer;

    JUCE_DECLARE_NON_COPYABLE (OscRemote)
};
} // namespace tavo::osc
