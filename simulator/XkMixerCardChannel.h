#pragma once

#include "simulator/SimulatedDevice.h"

#include "platform/xkmixer/VirtualXkMixer.h"

#include <deque>

namespace tavo::sim
{
/** A simulated converter behind a card's MIDI channel in the virtual mixer driver. The driver's
    requests drive it: a MIDI write feeds the device, and every MIDI read first lets the device's
    time pass (pump) and then hands out what it sent, so no thread is needed.
    Install it with VirtualXkMixer::setMidiChannel; it must outlive the driver's use of it. */
class XkMixerCardChannel : public VirtualXkMixer::MidiChannel
{
public:
    explicit XkMixerCardChannel (SimulatedDevice& device);
    ~XkMixerCardChannel() override;

    bool open() override;
    void close() override;
    void fromHost (const uint8_t* bytes, int length) override;
    int toHost (uint8_t* dest, int capacity) override;

private:
    SimulatedDevice& device;
    juce::CriticalSection lock;
    std::deque<uint8_t> waiting;
};
} // namespace tavo::sim
