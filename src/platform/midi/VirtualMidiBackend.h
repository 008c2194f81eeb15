#pragma once

#include "platform/midi/MidiBackend.h"

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

namespace tavo
{
/** MIDI ports that live in the process, for tests and the simulator. The device side sees what
    the host sends on an output through a handler (called on the sending thread) and sends to an
    input with sendToInput; those messages reach the input's callback on the backend's own
    delivery thread, as a real MIDI input thread would deliver them.
    Every port opened from the backend must be closed before the backend is destroyed. */
class VirtualMidiBackend : public MidiBackend
{
public:
    VirtualMidiBackend();
    ~VirtualMidiBackend() override;

    /** Adds a port and returns its identifier. Names need not be unique. */
    juce::String addInput (const juce::String& name);
    juce::String addOutput (const juce::String& name);

    using OutputHandler = std::function<void (const juce::MidiMessage&)>;

    /** What an open output sends goes to the handler, on the sender's thread. */
    void setOutputHandler (const juce::String& outputIdentifier, OutputHandler handler);

    /** Queues a message for every started instance of the input; delivered on the backend's thread. */
    void sendToInput (const juce::String& inputIdentifier, const juce::MidiMessage& message);

    /** Queues a byte stream for the input, cut into SysEx messages as a MIDI driver would do;
        a message split across calls is joined, bytes outside F0..F7 are dropped. */
    void sendBytesToInput (const juce::String& inputIdentifier, const uint8_t* bytes, int length);

    /** Makes opening the port fail (as a port held by another program does). */
    void setOpenFails (const juce::String& identifier, bool fails);

    /** Number of times the port has been opened. */
    int getOpenCount (const juce::String& identifier) const;

    /** Whether every queued message has been handed to the callbacks (and they have returned). */
    bool isIdle() const noexcept { return pending.load() == 0; }

    /** Waits (in real time, at most timeoutMs) until the backend is idle. */
    bool waitUntilIdle (int timeoutMs) const;

    /** The thread the input callbacks run on. */
    juce::Thread::ThreadID getDeliveryThreadId() const noexcept { return deliveryThreadId.load(); }

    // MidiBackend
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputPortCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;

private:
    class Input;
    class Output;
    class DeliveryThread;

    struct Port
    {
        juce::MidiDeviceInfo info;
        bool isInput = false;
        bool openFails = false;
        int openCount = 0;
        OutputHandler handler;
        juce::MemoryBlock partialSysEx;
        bool inSysEx = false;
    };

    Port* findPort (const juce::String& identifier);
    const Port* findPort (const juce::String& identifier) const;
    juce::String addPort (const juce::String& name, bool isInput);
    void sendFromOutput (const juce::String& identifier, const juce::MidiMessage& message);
    void deliverPending();

    mutable juce::CriticalSection portsLock;
    std::vector<Port> ports;

    // Held while a callback runs and while inputs open, start, stop or close, so that a closed
    // input never sees another callback.
    juce::CriticalSection callbackLock;
    std::vector<Input*> openInputs;

    juce::CriticalSection queueLock;
    std::deque<std::pair<juce::String, juce::MidiMessage>> queue;
    std::atomic<int> pending { 0 };
    std::atomic<juce::Thread::ThreadID> deliveryThreadId { nullptr };
    std::unique_ptr<DeliveryThread> thread;

    JUCE_DECLARE_NON_COPYABLE (VirtualMidiBackend)
};
} // namespace tavo
