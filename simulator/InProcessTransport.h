#pragma once

#include "simulator/SimulatedDevice.h"

#include "devices/protocol/InMemoryLink.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tavo::sim
{
/** Connects simulated devices to an InMemoryLink, without sockets: what the host writes on
    connection i reaches device i at once (on the host's thread), and what the device sends is
    delivered to that connection's receive queue. Answers therefore arrive during the host's
    Write; the streams, delayed answers and other timed behaviour move on pump().
    Tests call pump() after moving their ManualClock; programs may start a thread that pumps
    every few milliseconds instead.
    The drop fault breaks the link (its reads fail) until the host starts a connection again.
    Destroy the transport only while no host thread is inside the link. */
class InProcessTransport
{
public:
    InProcessTransport (InMemoryLink& link, SimulatedDevice& device);
    /** Device i answers on connection i. */
    InProcessTransport (InMemoryLink& link, std::vector<SimulatedDevice*> devices);
    ~InProcessTransport();

    /** Lets time pass for every device (see SimulatedDevice::pump) and carries out drops. */
    void pump();

    /** Pumps on a thread of its own until stopThread() or destruction. */
    void startThread (int intervalMs = 2);
    void stopThread();

    bool isDropped (int connection = 0) const;

private:
    struct Attachment
    {
        SimulatedDevice* device = nullptr;
        uint16_t index = 0;
        bool dropped = false;
        int startCountAtDrop = 0;
    };

    void hostWrote (uint16_t index, const uint8_t* bytes, int length);
    void reviveIfRestarted (Attachment& a);
    void dropIfRequested (Attachment& a);

    class PumpThread;

    InMemoryLink& link;
    std::vector<Attachment> attachments;
    mutable std::mutex mutex;
    std::unique_ptr<PumpThread> thread;
};
} // namespace tavo::sim
