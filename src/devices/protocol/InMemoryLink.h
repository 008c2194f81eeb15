#pragma once

#include "devices/protocol/CMidiInterface.h"
#include "devices/protocol/CRingBuffer.h"

#include <atomic>
#include <functional>
#include <vector>

/** A link with one or more connections that lives in memory: what the host writes goes to a
    callback, and whatever is delivered (from any thread) waits in the connection's queue until
    the host reads it. Serves tests and the in-process device simulator.
    Switches let tests make a connection refuse to start, refuse to send or report it broken. */
class InMemoryLink : public CMidiInterface
{
public:
    using WriteCallback = std::function<void (uint16_t index, const uint8_t* bytes, int length)>;

    explicit InMemoryLink (int numConnections = 1, int interfaceType = interfaceTcpip);

    /** Where the host's messages go (called on the host's thread, inside Write). */
    void setWriteCallback (WriteCallback callback) { onWrite = std::move (callback); }

    /** Bytes from the device side; false when they do not fit the queue (they are dropped). */
    bool deliver (uint16_t index, const uint8_t* bytes, int length);
    bool deliver (uint16_t index, const std::vector<uint8_t>& bytes) { return deliver (index, bytes.data(), (int) bytes.size()); }

    void setStartFails (bool fails) { startFails = fails; }
    void setWriteFails (bool fails) { writeFails = fails; }
    void setBroken (bool broken) { readFails = broken; }
    void setConnectionName (const juce::String& name) { connectionName = name; }

    int getStartCount() const { return startCount; }
    int getStopCount() const { return stopCount; }
    juce::String getDeviceName() const { return deviceName; }

    // CMidiInterface
    void SetDeviceName (const char* name) override { deviceName = name; }
    void ExcludeDeviceName (const char*) override {}
    uint16_t GetNumberOfConnections() override { return (uint16_t) connections.size(); }
    bool GetConnectionName (uint16_t index, char* buffer, int bufferSize) override;
    int GetInterfaceType() override { return type; }
    bool SetAlternatePort (uint16_t, bool) override { return false; }
    bool IsOpen (uint16_t index) override;
    bool Start (uint16_t index) override;
    bool Stop (uint16_t index) override;
    bool Write (uint16_t index, const uint8_t* bytes, int length) override;
    bool Read (uint16_t index, uint8_t* buffer, int capacity, int& bytesRead) override;

    static constexpr int queueSize = 16384;

private:
    struct Connection
    {
        std::atomic<bool> open { false };
        CRingBuffer queue { queueSize };
    };

    bool valid (uint16_t index) const { return index < connections.size(); }

    std::vector<std::unique_ptr<Connection>> connections;
    int type;
    WriteCallback onWrite;
    juce::String deviceName, connectionName { "Memory" };
    // Switched by tests or by the simulator's pump thread while the host uses the link.
    std::atomic<bool> startFails { false }, writeFails { false }, readFails { false };
    std::atomic<int> startCount { 0 }, stopCount { 0 };
};
