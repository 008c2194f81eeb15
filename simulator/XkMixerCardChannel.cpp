/*
 * Queues what the device sends until the host reads it; the device's output stays hooked to this
 * object for its lifetime.
 */
#include "simulator/XkMixerCardChannel.h"

#include <algorithm>

namespace tavo::sim
{
XkMixerCardChannel::XkMixerCardChannel (SimulatedDevice& d) : device (d)
{
    device.setOutput ([this] (const uint8_t* bytes, int length) {
        const juce::ScopedLock sl (lock);
        waiting.insert (waiting.end(), bytes, bytes + length);
    });
}

XkMixerCardChannel::~XkMixerCardChannel()
{
    device.setOutput (nullptr);
}

bool XkMixerCardChannel::open()
{
    device.connectionOpened();
    return true;
}

void XkMixerCardChannel::close()
{
    device.connectionClosed();
    const juce::ScopedLock sl (lock);
    waiting.clear();
}

void XkMixerCardChannel::fromHost (const uint8_t* bytes, int length)
{
    device.receive (bytes, length);
}

int XkMixerCardChannel::toHost (uint8_t* dest, int capacity)
{
    // Pumped before taking the lock: the output takes it while the device's own lock is held, so
    // the opposite order could deadlock.
    device.pump();
    const juce::ScopedLock sl (lock);
    // With 5 bytes waiting and capacity 3, 3 are handed out and 2 stay for the next read.
    const int n = std::min (capacity, (int) waiting.size());
    std::copy_n (waiting.begin(), n, dest);
    waiting.erase (waiting.begin(), waiting.begin() + n);
    return n;
}
} // namespace tavo::sim
