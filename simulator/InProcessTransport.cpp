/*
 * Couples an in-memory link to devices by callbacks: host writes go through hostWrote() into a
 * device, and device output goes to link.deliver() under the same index. pump() moves time on and
 * applies drops, called directly or by PumpThread. The mutex guards the drop state of the
 * attachments. Devices are held as raw pointers, so they must outlive the transport.
 */
#include "simulator/InProcessTransport.h"

namespace tavo::sim
{
class InProcessTransport::PumpThread : public juce::Thread
{
public:
    PumpThread (InProcessTransport& t, int ms) : juce::Thread ("tavo-sim in-process"), owner (t), intervalMs (ms) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            owner.pump();
            wait (intervalMs);
        }
    }

private:
    InProcessTransport& owner;
    int intervalMs;
};

InProcessTransport::InProcessTransport (InMemoryLink& l, SimulatedDevice& device)
    : InProcessTransport (l, std::vector<SimulatedDevice*> { &device })
{
}

InProcessTransport::InProcessTransport (InMemoryLink& l, std::vector<SimulatedDevice*> devices) : link (l)
{
    for (size_t i = 0; i < devices.size(); ++i)
        attachments.push_back ({ devices[i], (uint16_t) i });

    for (auto& a : attachments)
    {
        const auto index = a.index;
        a.device->setOutput ([this, index] (const uint8_t* bytes, int length) { link.deliver (index, bytes, length); });
        a.device->connectionOpened();
    }
    // Installed last, so no host write arrives before the devices have their outputs and open
    // connections.
    link.setWriteCallback ([this] (uint16_t index, const uint8_t* bytes, int length) { hostWrote (index, bytes, length); });
}

InProcessTransport::~InProcessTransport()
{
    // The thread and the callbacks refer to this object, so they are taken away before its members
    // go.
    stopThread();
    link.setWriteCallback (nullptr);
    for (auto& a : attachments)
    {
        a.device->setOutput (nullptr);
        a.device->connectionClosed();
    }
}

void InProcessTransport::hostWrote (uint16_t index, const uint8_t* bytes, int length)
{
    SimulatedDevice* device = nullptr;
    {
        const std::lock_guard<std::mutex> guard (mutex);
        if (index >= attachments.size())
            return;
        auto& a = attachments[index];
        reviveIfRestarted (a);
        if (a.dropped)
            return; // nothing crosses a dropped connection
        device = a.device;
    }
    // Called after the lock is released: the mutex is not recursive, and code reached from the
    // device's answers may want it, through isDropped() for one.
    device->receive (bytes, length);
}

void InProcessTransport::pump()
{
    const std::lock_guard<std::mutex> guard (mutex);
    for (auto& a : attachments)
    {
        reviveIfRestarted (a);
        a.device->pump();
        dropIfRequested (a);
    }
}

void InProcessTransport::reviveIfRestarted (Attachment& a)
{
    // The caller holds the mutex. A drop at start count 3 ends once the count reaches 4.
    if (a.dropped && link.getStartCount() > a.startCountAtDrop)
    {
        a.dropped = false;
        link.setBroken (false);
        a.device->connectionOpened();
    }
}

void InProcessTransport::dropIfRequested (Attachment& a)
{
    if (! a.device->takeDropRequest() || a.dropped)
        return;
    a.dropped = true;
    // Read before the link breaks, so a restart that follows the break counts as newer.
    a.startCountAtDrop = link.getStartCount();
    link.setBroken (true);
    a.device->connectionClosed();
}

void InProcessTransport::startThread (int intervalMs)
{
    stopThread();
    // An interval of 0 would spin, and a negative one would wait without end.
    thread = std::make_unique<PumpThread> (*this, std::max (1, intervalMs));
    thread->startThread();
}

void InProcessTransport::stopThread()
{
    if (thread != nullptr)
    {
        thread->signalThreadShouldExit();
        // Wakes run() from its wait, so stopping need not sit out the interval.
        thread->notify();
        thread->stopThread (2000);
        thread.reset();
    }
}

bool InProcessTransport::isDropped (int connection) const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return connection >= 0 && connection < (int) attachments.size() && attachments[(size_t) connection].dropped;
}
} // namespace tavo::sim
