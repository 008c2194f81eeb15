/*
 * Joins a simulated device to two virtual ports: bytes the device sends go into the input port,
 * and messages the host sends on the output port go straight into the device. Timed streams move
 * when the device is pumped, by the caller or by the pump thread.
 */
#include "simulator/MidiPortTransport.h"

namespace tavo::sim
{
class MidiPortTransport::PumpThread : public juce::Thread
{
public:
    PumpThread (SimulatedDevice& d, int ms) : juce::Thread ("tavo-sim MIDI"), device (d), intervalMs (ms) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            device.pump();
            wait (intervalMs);
        }
    }

private:
    SimulatedDevice& device;
    int intervalMs;
};

MidiPortTransport::MidiPortTransport (VirtualMidiBackend& b, SimulatedDevice& d, const juce::String& portName)
    : backend (b), device (d)
{
    // The host's input is the device's output and the other way round; both carry the name.
    inputId = backend.addInput (portName);
    outputId = backend.addOutput (portName);

    device.setOutput ([this] (const uint8_t* bytes, int length) { backend.sendBytesToInput (inputId, bytes, length); });
    backend.setOutputHandler (outputId, [this] (const juce::MidiMessage& message) {
        device.receive (message.getRawData(), message.getRawDataSize());
    });
    device.connectionOpened();
}

MidiPortTransport::~MidiPortTransport()
{
    // The pump thread goes first because it uses the device; both callbacks capture this, so they
    // must be gone before the object is.
    stopThread();
    backend.setOutputHandler (outputId, nullptr);
    device.setOutput (nullptr);
    device.connectionClosed();
}

void MidiPortTransport::startThread (int intervalMs)
{
    stopThread();
    // Raised to at least 1, as a wait of 0 would spin and a negative one would not time out.
    thread = std::make_unique<PumpThread> (device, std::max (1, intervalMs));
    thread->startThread();
}

void MidiPortTransport::stopThread()
{
    if (thread != nullptr)
    {
        thread->signalThreadShouldExit();
        thread->notify();
        // Allows the loop two seconds to end before JUCE kills it.
        thread->stopThread (2000);
        thread.reset();
    }
}
} // namespace tavo::sim
