#pragma once

#include "simulator/SimulatedDevice.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace tavo::sim
{
/** The redirector's side of the TCP/IP link: waits for the 4-byte beacon "krav" on a UDP port
    of one local address, connects back to the sender's TCP port, and carries the register byte
    stream both ways (no framing). When the connection ends, from either side or through the
    drop fault, it waits for the next beacon. Runs on a thread of its own. */
class TcpRedirectorRole
{
public:
    struct Config
    {
        juce::String address { "127.0.0.1" }; // where the beacon is awaited
        int beaconPort = 5645;
        int hostPort = 5646;
        int connectTimeoutMs = 500;
    };

    using EventSink = std::function<void (const juce::String& line)>;

    TcpRedirectorRole (SimulatedDevice& device, Config config, EventSink events = {});
    ~TcpRedirectorRole();

    /** Binds the beacon port and starts waiting; false (with an event saying why) when the port
        cannot be bound. */
    bool start();
    void stop();

    bool isConnected() const { return connected; }
    int getConnectionCount() const { return connections; }

    static constexpr const char* beacon = "krav";

private:
    class Worker;

    SimulatedDevice& device;
    Config config;
    EventSink events;
    std::unique_ptr<Worker> worker;
    std::atomic<bool> connected { false };
    std::atomic<int> connections { 0 };
};
} // namespace tavo::sim
