#pragma once

#include "simulator/SimulatedDevice.h"

#include "platform/midi/VirtualMidiBackend.h"

#include <memory>

namespace tavo::sim
{
/** Puts a simulated device behind a pair of virtual MIDI ports, as a USB-attached converter
    presents itself: what the host sends on the output reaches the device at once (on the host's
    thread); what the device sends arrives on the input, cut into SysEx messages, on the
    backend's MIDI input thread. Streams and other timed behaviour move on pump(), or on a
    thread of the transport's own. Destroy the transport before the backend. */
class MidiPortTransport
{
public:
    MidiPortTransport (VirtualMidiBackend& backend, SimulatedDevice& device, const juce::String& portName = "Tavo");
    ~MidiPortTransport();

    juce::String getInputIdentifier() const { return inputId; }
    juce::String getOutputIdentifier() const { return outputId; }

    void pump() { device.pump(); }

    /** Pumps on a thread of its own until stopThread() or destruction. */
    void startThread (int intervalMs = 2);
    void stopThread();

private:
    class PumpThread;

    VirtualMidiBackend& backend;
    SimulatedDevice& device;
    juce::String inputId, outputId;
    std::unique_ptr<PumpThread> thread;
};
} // namespace tavo::sim
