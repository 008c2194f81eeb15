#pragma once

#include "devices/links/dante/DanteKit.h"
#include "devices/links/dante/DanteNetwork.h"
#include "devices/links/dante/DnsSdApi.h"
#include "devices/protocol/CMidiInterface.h"
#include "devices/protocol/CRingBuffer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

/** The link to devices on a Dante audio network. Devices are found by browsing with our Dante
    kit; one connection is one device found, connections sorted by name. Register traffic is
    plain UDP: each message goes to the device's IPv4 address on port 5645 (5647 when asked),
    and whatever arrives on port 5646 is routed to the connection whose address sent it.

    Everything runs on the message thread. Discovery (the first GetNumberOfConnections) blocks it
    for about a second plus up to a second per device. */
class CMidiDante : public CMidiInterface
{
public:
    static constexpr int maxDevices = 16;
    static constexpr int nameSlotSize = 255; // names are cut to 254 characters
    static constexpr uint16_t listenPort = 5646;
    static constexpr uint16_t devicePort = 5645;
    static constexpr uint16_t alternateDevicePort = 5647;
    static constexpr int queueSize = 16384;
    static constexpr int receiveBufferSize = 4096;

    CMidiDante() = default;
    ~CMidiDante() override;

    // CMidiInterface
    void SetDeviceName (const char*) override {}
    void ExcludeDeviceName (const char* name) override;
    uint16_t GetNumberOfConnections() override;
    bool GetConnectionName (uint16_t index, char* buffer, int bufferSize) override;
    int GetInterfaceType() override { return interfaceDante; }
    bool SetAlternatePort (uint16_t index, bool useAlternate) override;
    bool IsOpen (uint16_t index) override;
    bool Start (uint16_t index) override;
    bool Stop (uint16_t index) override;
    bool Write (uint16_t index, const uint8_t* bytes, int length) override;
    bool Read (uint16_t index, uint8_t* buffer, int capacity, int& bytesRead) override;
    void AwaitInput (uint16_t index, int microseconds) override;

    /** What the last discovery found: every device name browsed (excluded ones too), and per
        connection the device's name and IPv4 address (network byte order; 0 when never found). */
    int GetNumberOfBrowsedNames() const { return numBrowsedNames; }
    const char* GetBrowsedName (int i) const;
    const char* GetDeviceName (uint16_t index) const;
    uint32_t GetDeviceAddress (uint16_t index) const;

private:
    using NameTable = std::array<std::array<char, nameSlotSize>, maxDevices>;

    uint16_t Discover();
    uint16_t BrowseAndResolve();
    void ResolveAddress (uint16_t index);
    bool RunEventLoopStep();
    bool OpenSockets();
    void ClearDiscoveryState();
    void PumpListenSocket();
    bool ValidIndex (uint16_t index) const { return index < numConnections; }

    static void NodeChanged (db_browse*, const db_node*, db_node_change);
    static void SocketsChanged (db_browse*);
    static void DeviceChanged (dr_device*, unsigned changes);

    // Kit handles, alive only during discovery.
    dante_runtime* runtime = nullptr;
    dr_devices* deviceResolution = nullptr;
    dante_sockets socketSets{};

    uint16_t resolvingIndex = 0;
    uint16_t numConnections = 0;
    uint16_t numBrowsedNames = 0;
    NameTable browsedNames{};
    NameTable connectionNames{};
    std::array<uint32_t, maxDevices> addresses{};
    std::array<uint8_t, maxDevices> addressFound{};
    std::array<uint8_t, maxDevices> alternatePort{};
    std::array<uint8_t, receiveBufferSize> receiveBuffer{};
    std::array<std::unique_ptr<CRingBuffer>, maxDevices> queues;
    uint16_t numExcludedNames = 0;
    NameTable excludedNames{};
    tavo::UdpSocket listenSocket, sendSocket;

    juce::DynamicLibrary dnssdLibrary;
    tavo::DnsSdFunctions dnssd;

    JUCE_DECLARE_NON_COPYABLE (CMidiDante)
};
