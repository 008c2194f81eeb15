/*
 * Imitates MIDI ports in memory. Messages for an input are queued, and one delivery thread hands
 * them to the open inputs with that identifier; a message sent to an output runs its handler on
 * the sender's thread, and the handler may queue an answer. portsLock guards the port list,
 * queueLock the queue, and callbackLock the open inputs and their started flags. The code here
 * takes one lock at a time, but an input's callback runs under callbackLock.
 */
#include "platform/midi/VirtualMidiBackend.h"

#include <algorithm>

namespace tavo
{
class VirtualMidiBackend::Input : public MidiInputPort
{
public:
    Input (VirtualMidiBackend& b, juce::MidiDeviceInfo i, MidiInputPortCallback* cb)
        : backend (b), info (std::move (i)), callback (cb)
    {
        const juce::ScopedLock sl (backend.callbackLock);
        backend.openInputs.push_back (this);
    }

    // Taking callbackLock waits for a delivery in progress on the delivery thread; after the erase
    // no later one can find this input.
    ~Input() override
    {
        const juce::ScopedLock sl (backend.callbackLock);
        auto& list = backend.openInputs;
        list.erase (std::remove (list.begin(), list.end(), this), list.end());
    }

    void start() override
    {
        const juce::ScopedLock sl (backend.callbackLock);
        started = true;
    }

    void stop() override
    {
        const juce::ScopedLock sl (backend.callbackLock);
        started = false;
    }

    juce::String getName() const override { return info.name; }
    juce::String getIdentifier() const override { return info.identifier; }

    // Called with the backend's callback lock held.
    void deliver (const juce::String& identifier, const juce::MidiMessage& message)
    {
        // Checked at delivery, not when queued: a message sent before start() still arrives if the
        // input has started by then, and one that finds it stopped is dropped.
        if (started && callback != nullptr && identifier == info.identifier)
            callback->handleIncomingMidiMessage (this, message);
    }

private:
    VirtualMidiBackend& backend;
    const juce::MidiDeviceInfo info;
    MidiInputPortCallback* const callback;
    bool started = false;
};

class VirtualMidiBackend::Output : public MidiOutputPort
{
public:
    Output (VirtualMidiBackend& b, juce::MidiDeviceInfo i) : backend (b), info (std::move (i)) {}
    void sendMessageNow (const juce::MidiMessage& message) override { backend.sendFromOutput (info.identifier, message); }
    juce::String getName() const override { return info.name; }
    juce::String getIdentifier() const override { return info.identifier; }

private:
    VirtualMidiBackend& backend;
    const juce::MidiDeviceInfo info;
};

class VirtualMidiBackend::DeliveryThread : public juce::Thread
{
public:
    explicit DeliveryThread (VirtualMidiBackend& b) : juce::Thread ("Virtual MIDI input"), backend (b) {}

    void run() override
    {
        backend.deliveryThreadId = getCurrentThreadId();
        while (! threadShouldExit())
        {
            // The event stays set until a wait takes it, so a signal raised during a delivery is
            // not lost; the 50 ms limit lets the loop check the exit flag without one.
            wake.wait (50);
            backend.deliverPending();
        }
    }

    juce::WaitableEvent wake;

private:
    VirtualMidiBackend& backend;
};

VirtualMidiBackend::VirtualMidiBackend() : thread (std::make_unique<DeliveryThread> (*this))
{
    // Started in the body, when all members are constructed, because run() uses the backend's
    // queue and locks.
    thread->startThread();
}

VirtualMidiBackend::~VirtualMidiBackend()
{
    thread->signalThreadShouldExit();
    thread->wake.signal();
    thread->stopThread (5000);
    // An input refers to this backend until it is closed, when it takes itself off openInputs, so
    // inputs must be closed first.
    jassert (openInputs.empty());
}

juce::String VirtualMidiBackend::addPort (const juce::String& name, bool isInput)
{
    const juce::ScopedLock sl (portsLock);
    Port port;
    port.isInput = isInput;
    // The number counts ports of both kinds: an input and then an output become virtual-in-0 and
    // virtual-out-1. It is unique as long as ports are only added.
    port.info = { name, (isInput ? "virtual-in-" : "virtual-out-") + juce::String ((int) ports.size()) };
    ports.push_back (std::move (port));
    return ports.back().info.identifier;
}

juce::String VirtualMidiBackend::addInput (const juce::String& name) { return addPort (name, true); }
juce::String VirtualMidiBackend::addOutput (const juce::String& name) { return addPort (name, false); }

// Callers hold portsLock for as long as they use the returned pointer.
VirtualMidiBackend::Port* VirtualMidiBackend::findPort (const juce::String& identifier)
{
    for (auto& port : ports)
        if (port.info.identifier == identifier)
            return &port;
    return nullptr;
}

const VirtualMidiBackend::Port* VirtualMidiBackend::findPort (const juce::String& identifier) const
{
    return const_cast<VirtualMidiBackend*> (this)->findPort (identifier);
}

void VirtualMidiBackend::setOutputHandler (const juce::String& outputIdentifier, OutputHandler handler)
{
    const juce::ScopedLock sl (portsLock);
    if (auto* port = findPort (outputIdentifier))
        port->handler = std::move (handler);
}

// Consulted only when a port is opened; one already open carries on.
void VirtualMidiBackend::setOpenFails (const juce::String& identifier, bool fails)
{
    const juce::ScopedLock sl (portsLock);
    if (auto* port = findPort (identifier))
        port->openFails = fails;
}

// Counts successful opens; closing a port does not lower it. An unknown identifier gives 0.
int VirtualMidiBackend::getOpenCount (const juce::String& identifier) const
{
    const juce::ScopedLock sl (portsLock);
    const auto* port = findPort (identifier);
    return port != nullptr ? port->openCount : 0;
}

void VirtualMidiBackend::sendToInput (const juce::String& inputIdentifier, const juce::MidiMessage& message)
{
    {
        const juce::ScopedLock sl (queueLock);
        queue.emplace_back (inputIdentifier, message);
        // Lowered only after the callbacks have returned, so a message that has left the queue but
        // is still being handled counts as pending.
        ++pending;
    }
    thread->wake.signal();
}

// Collects sysex from a byte stream that may be cut anywhere: F0 01 in one call and 02 F7 in the
// next queue the single message F0 01 02 F7. The unfinished part stays in the port between calls.
// Bytes outside a sysex are skipped, and an unknown identifier or an output is ignored.
void VirtualMidiBackend::sendBytesToInput (const juce::String& inputIdentifier, const uint8_t* bytes, int length)
{
    std::vector<juce::MidiMessage> complete;
    {
        const juce::ScopedLock sl (portsLock);
        auto* port = findPort (inputIdentifier);
        if (port == nullptr || ! port->isInput)
            return;

        for (int i = 0; i < length; ++i)
        {
            const auto byte = bytes[i];
            if (byte == 0xF0)
            {
                // A new F0 discards an unfinished message: F0 01 F0 02 F7 yields F0 02 F7.
                port->partialSysEx.reset();
                port->inSysEx = true;
            }
            if (! port->inSysEx)
                continue;

            port->partialSysEx.append (&byte, 1);
            if (byte == 0xF7)
            {
                complete.emplace_back (port->partialSysEx.getData(), (int) port->partialSysEx.getSize());
                port->partialSysEx.reset();
                port->inSysEx = false;
            }
        }
    }

    for (auto& message : complete)
        sendToInput (inputIdentifier, message);
}

bool VirtualMidiBackend::waitUntilIdle (int timeoutMs) const
{
    const auto start = juce::Time::getMillisecondCounter();
    while (! isIdle())
    {
        // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFFE to
        // 3 is 5 ms.
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

void VirtualMidiBackend::deliverPending()
{
    for (;;)
    {
        // Taken out under queueLock but delivered without it, so a callback does not hold up
        // senders, and whatever it queues is delivered by this same loop.
        std::pair<juce::String, juce::MidiMessage> item;
        {
            const juce::ScopedLock sl (queueLock);
            if (queue.empty())
                return;
            item = std::move (queue.front());
            queue.pop_front();
        }

        {
            const juce::ScopedLock sl (callbackLock);
            for (auto* input : openInputs)
                input->deliver (item.first, item.second);
        }
        --pending;
    }
}

void VirtualMidiBackend::sendFromOutput (const juce::String& identifier, const juce::MidiMessage& message)
{
    // A copy, so that the port's handler can be replaced while this one runs.
    OutputHandler handler;
    {
        const juce::ScopedLock sl (portsLock);
        if (auto* port = findPort (identifier))
            handler = port->handler;
    }
    // Outside the lock, so that the handler may answer through sendToInput.
    if (handler)
        handler (message);
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiBackend::getAvailableInputs()
{
    const juce::ScopedLock sl (portsLock);
    juce::Array<juce::MidiDeviceInfo> list;
    for (auto& port : ports)
        if (port.isInput)
            list.add (port.info);
    return list;
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiBackend::getAvailableOutputs()
{
    const juce::ScopedLock sl (portsLock);
    juce::Array<juce::MidiDeviceInfo> list;
    for (auto& port : ports)
        if (! port.isInput)
            list.add (port.info);
    return list;
}

std::unique_ptr<MidiInputPort> VirtualMidiBackend::openInput (const juce::String& identifier, MidiInputPortCallback* callback)
{
    juce::MidiDeviceInfo info;
    {
        const juce::ScopedLock sl (portsLock);
        auto* port = findPort (identifier);
        if (port == nullptr || ! port->isInput || port->openFails)
            return nullptr;
        ++port->openCount;
        // Copied out so that the Input constructor, which takes callbackLock, runs after portsLock
        // is released.
        info = port->info;
    }
    return std::make_unique<Input> (*this, info, callback);
}

std::unique_ptr<MidiOutputPort> VirtualMidiBackend::openOutput (const juce::String& identifier)
{
    juce::MidiDeviceInfo info;
    {
        const juce::ScopedLock sl (portsLock);
        auto* port = findPort (identifier);
        if (port == nullptr || port->isInput || port->openFails)
            return nullptr;
        ++port->openCount;
        info = port->info;
    }
    return std::make_unique<Output> (*this, info);
}
} // namespace tavo
