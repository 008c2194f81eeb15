#pragma once

#include "devices/protocol/CMidiInterface.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The link that carries the register byte stream over one TCP connection made back to us.
    The host does not connect out: during a connection attempt it beacons "krav" by UDP to port
    5645 and listens on TCP port 5646 until the redirector connects back (or 500 ms pass).

    Where the beacon goes:
    - a fixed address (the user's TCP/IP address setting) when one is given: only there, from the
      first attempt on, and only a peer with that address is accepted;
    - otherwise the host name set with SetDeviceName when it resolves;
    - otherwise the directed broadcast address of the local subnet, whose mask alternates between
      255.255.255.0 and 255.255.0.0 after each attempt that times out (process-wide).

    A single connection: the connection index is ignored. A peer that closes its side is not
    noticed here (Read reports 0 bytes); the register layer's silence rule notices it. */
class CMidiTCPIP : public CMidiInterface
{
public:
    static constexpr int beaconPort = 5645;
    static constexpr int listenPort = 5646;
    static constexpr juce::uint32 attemptMs = 500;
    static constexpr juce::uint32 beaconIntervalMs = 64;
    static constexpr juce::uint32 replyWindowMs = 500;
    static constexpr int socketBufferBytes = 65536;
    static constexpr int hostNameSize = 255;

    /** Makes the first connection attempt. fixedAddress is the user's TCP/IP address (a dotted
        address or a host name); empty means searching the local subnet. */
    explicit CMidiTCPIP (const juce::String& fixedAddress = {});
    ~CMidiTCPIP() override;

    /** The subnet mask the next subnet search uses. */
    static juce::String currentSubnetMask();

    /** Whether another program holds the port the redirector connects back to, so that no
        converter can reach this one over TCP/IP. Tries to listen on it for a moment. */
    static bool isListenPortHeld();

    // CMidiInterface
    void SetDeviceName (const char* name) override;
    void ExcludeDeviceName (const char*) override {}
    uint16_t GetNumberOfConnections() override { return connectionCount; }
    bool GetConnectionName (uint16_t index, char* buffer, int bufferSize) override;
    int GetInterfaceType() override { return interfaceTcpip; }
    bool SetAlternatePort (uint16_t, bool) override { return false; }
    bool IsOpen (uint16_t index) override;
    bool Start (uint16_t index) override;
    bool Stop (uint16_t index) override;
    bool Write (uint16_t index, const uint8_t* bytes, int length) override;
    bool Read (uint16_t index, uint8_t* buffer, int capacity, int& bytesRead) override;
    void AwaitInput (uint16_t index, int microseconds) override;

private:
    struct Destination
    {
        juce::String address;      // where the beacon goes; empty: nowhere to beacon
        juce::String requiredPeer; // the only peer accepted; empty: any peer
    };

    Destination chooseDestination() const;
    bool attemptConnection();
    bool adopt (std::unique_ptr<juce::StreamingSocket> peer, const Destination& destination);
    void closeConnection();

    uint16_t connectionCount = 0;
    std::unique_ptr<juce::StreamingSocket> connection;
    juce::uint32 lastReceived = 0;
    char hostName[hostNameSize] = {};
    juce::String fixedAddress;

    JUCE_DECLARE_NON_COPYABLE (CMidiTCPIP)
};
