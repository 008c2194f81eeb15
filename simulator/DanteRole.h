#pragma once

#include "simulator/SimulatedDevice.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace tavo::sim
{
/** The converter's own UDP service on a Dante network: register messages arrive as datagrams
    on a port of the device's address (5645, or 5647 for the alternate port), and the device
    sends its answers and streams to the host that last spoke to it, at the host's port 5646,
    from its own address, so the host can tell its devices apart. One device per address: give
    each simulated unit its own loopback address (127.0.0.2, 127.0.0.3, ...).
    The drop fault makes the device forget its host until the host speaks again. */
class DanteRole
{
public:
    struct Config
    {
        juce::String address { "127.0.0.2" };
        int port = 5645;
        int hostPort = 5646;
    };

    using EventSink = std::function<void (const juce::String& line)>;

    DanteRole (SimulatedDevice& device, Config config, EventSink events = {});
    ~DanteRole();

    /** Binds the device's port; false (with an event saying why) when it cannot. */
    bool start();
    void stop();

    /** The address of the host the device answers, empty before one has spoken. */
    juce::String getHostAddress() const;

private:
    class Worker;

    SimulatedDevice& device;
    Config config;
    EventSink events;
    std::unique_ptr<Worker> worker;
    mutable std::mutex mutex;
    juce::String host;
};
} // namespace tavo::sim
