/*
 * Finds which MIDI input belongs to which output and then carries bytes over the pairs found.
 * Discovery opens the matching ports, sends each output a probe carrying its own number, and pairs
 * it with the input where that number comes back. It keeps only the identifiers; Start opens the
 * ports again for use, and Stop closes them. Incoming messages reach a connection's queue on the
 * MIDI thread and wait there for Read. The callback recognises its source by pointer, so an entry
 * must be in its list before its port is started.
 */
#include "devices/links/midi/CMidiPort.h"

#include "log/ProgramLog.h"
#include "platform/MillisecondClock.h"

#include <algorithm>

CMidiPort::CMidiPort (tavo::MidiBackend& b) : backend (b) {}

CMidiPort::~CMidiPort()
{
    // Done while the members still exist, because an open input could otherwise call back into a
    // half-destroyed object.
    closeAll();
}

void CMidiPort::SetDeviceName (const char* name)
{
    // A null name clears the filter, and a longer name is cut to 255 characters.
    nameFilter = juce::String::fromUTF8 (name != nullptr ? name : "").substring (0, 255);
}

bool CMidiPort::passesFilter (const juce::String& portName) const
{
    // The match is a case-sensitive search anywhere in the port name.
    return nameFilter.isEmpty() || portName.contains (nameFilter);
}

uint16_t CMidiPort::GetNumberOfConnections()
{
    // A scan that found pairs is not repeated, so indexes stay stable. A result of zero is not
    // remembered: the next call scans again and may block for up to probeWaitMs.
    if (connectionCount != 0)
        return connectionCount;
    return discover();
}

void CMidiPort::closeAll()
{
    // Stop takes the lock itself and waits for callbacks, so it runs before the lists are emptied
    // and without the lock held.
    for (uint16_t i = 0; i < connections.size(); ++i)
        Stop (i);

    std::vector<ProbeEntry> oldProbes;
    std::vector<Connection> oldConnections;
    {
        const juce::ScopedLock sl (listLock);
        oldProbes.swap (probes);
        oldConnections.swap (connections);
        connectionCount = 0;
    }
    for (auto& probe : oldProbes)
        if (probe.input != nullptr)
            probe.input->stop();
    // The ports close as the lists go, outside the lock.
}

bool CMidiPort::isProbeFound (size_t entry) const
{
    const juce::ScopedLock sl (listLock);
    return probes[entry].found;
}

uint16_t CMidiPort::discover()
{
    // Earlier connections are dropped first, so that their ports are free to be opened as probes.
    closeAll();

    const auto inputs = backend.getAvailableInputs();
    if (inputs.isEmpty())
        return 0;
    const auto outputs = backend.getAvailableOutputs();

    for (const auto& info : inputs)
    {
        if (! passesFilter (info.name))
            continue;

        logLine ("Open MidiIn [" + info.name + "]");
        auto input = backend.openInput (info.identifier, this);
        if (input == nullptr)
        {
            logLine ("Open MidiIn [" + info.name + "] FAILED!");
            continue;
        }

        // The port object does not move when its owning pointer goes into the list, so this
        // pointer remains good for the start below.
        auto* port = input.get();
        {
            const juce::ScopedLock sl (listLock);
            probes.push_back ({ std::move (input), info.identifier, noOutput, false });
        }
        // Started only once listed, and before any probe is sent, so an early answer finds its
        // entry.
        port->start();
    }

    std::vector<std::unique_ptr<tavo::MidiOutputPort>> probeOutputs;
    for (const auto& info : outputs)
    {
        if (! passesFilter (info.name))
            continue;

        logLine ("Open MidiOut [" + info.name + "]");
        auto output = backend.openOutput (info.identifier);
        if (output == nullptr)
            logLine ("Open MidiOut [" + info.name + "] FAILED!");

        // The probe reads register 64 + k with a count of 0; the answer names k.
        const int k = (int) probeOutputs.size();
        // One address byte leaves room for 192 probed outputs, k from 0 to 191; later ones are
        // opened but get no probe.
        const int address = 64 + k;
        if (output != nullptr && address <= 255)
        {
            // The address is split into its top three and low five bits. For k = 3 it is 67,
            // giving 0x68 + 2 = 0x6A and 3 * 4 = 0x0C.
            const uint8_t probe[] = { 0xF0, 0x00, 0x01, 0x54, (uint8_t) (0x68 + (address >> 5)),
                                      (uint8_t) ((address & 0x1F) * 4), 0x00, 0xF7 };
            output->sendMessageNow (juce::MidiMessage (probe, (int) sizeof (probe)));
        }
        // A port that failed to open still takes its place as null, so k remains the index into
        // this list.
        probeOutputs.push_back (std::move (output));
    }

    const auto start = tavo::millisecondCounter();
    size_t numProbes;
    {
        const juce::ScopedLock sl (listLock);
        numProbes = probes.size();
    }

    for (size_t i = 0; i < numProbes; ++i)
    {
        // The deadline is shared by all inputs, so silent ones cost one probeWaitMs together, not
        // one each. The lock is taken only for each look, which lets the MIDI thread record
        // answers in between.
        while (! isProbeFound (i) && tavo::millisecondCounter() - start < probeWaitMs)
            juce::Thread::yield();

        const juce::ScopedLock sl (listLock);
        auto& probe = probes[i];
        const int k = probe.matchedOutput;
        if (! probe.found || k == noOutput)
            continue;

        // An answer may name an output that was not probed (or did not open): no pair then.
        if (k < (int) probeOutputs.size() && probeOutputs[(size_t) k] != nullptr)
        {
            Connection connection;
            connection.inputIdentifier = probe.identifier;
            connection.outputIdentifier = probeOutputs[(size_t) k]->getIdentifier();
            connections.push_back (std::move (connection));
            ++connectionCount;
        }
        probe.matchedOutput = noOutput;
    }

    // The probe ports are closed before returning, since some systems let a port be opened only
    // once and Start will need it.
    probeOutputs.clear();

    std::vector<ProbeEntry> oldProbes;
    {
        const juce::ScopedLock sl (listLock);
        // Swapped out under the lock, so that stop, which waits for a running callback, does not
        // hold the lock that callback needs.
        oldProbes.swap (probes);
    }
    for (auto& probe : oldProbes)
        probe.input->stop();
    oldProbes.clear();

    return connectionCount;
}

bool CMidiPort::GetConnectionName (uint16_t index, char* buffer, int bufferSize)
{
    if (! valid (index) || buffer == nullptr || bufferSize <= 0)
        return false;

    auto& output = connections[index].output;
    // The name comes from the open port, so a connection that is not started has none to give.
    if (output == nullptr)
        return false;

    output->getName().copyToUTF8 (buffer, (size_t) bufferSize);
    return true;
}

bool CMidiPort::IsOpen (uint16_t index)
{
    return valid (index) && connections[index].open;
}

bool CMidiPort::Start (uint16_t index)
{
    if (! valid (index))
        return false;

    // Restarting closes the old ports first, and the queue made below begins empty.
    Stop (index);

    const auto inputId = connections[index].inputIdentifier;
    const auto outputId = connections[index].outputIdentifier;

    auto output = backend.openOutput (outputId);
    if (output == nullptr)
        return false;

    auto input = backend.openInput (inputId, this);
    // Nothing has been stored yet: the output closes as it goes out of scope, and the connection
    // stays stopped.
    if (input == nullptr)
        return false;

    auto queue = std::make_unique<CRingBuffer> (queueSize);
    auto* port = input.get();
    {
        // Everything is put in place together before the port starts, so the first message already
        // finds its queue.
        const juce::ScopedLock sl (listLock);
        auto& connection = connections[index];
        connection.output = std::move (output);
        connection.input = std::move (input);
        connection.queue = std::move (queue);
        connection.open = true;
    }
    port->start();
    return true;
}

bool CMidiPort::Stop (uint16_t index)
{
    if (! valid (index))
        return false;

    std::unique_ptr<tavo::MidiInputPort> input;
    std::unique_ptr<CRingBuffer> queue;
    std::unique_ptr<tavo::MidiOutputPort> output;
    {
        const juce::ScopedLock sl (listLock);
        auto& connection = connections[index];
        // From here the callback no longer accepts this source. One already writing to the queue
        // holds the lock, so it has finished before the pointers move.
        connection.open = false;
        input = std::move (connection.input);
        queue = std::move (connection.queue);
        output = std::move (connection.output);
    }

    // Closing the input waits for a callback in progress; after that nothing refers to the queue.
    if (input != nullptr)
        input->stop();
    input.reset();
    return true;
}

bool CMidiPort::Write (uint16_t index, const uint8_t* bytes, int length)
{
    if (! valid (index) || bytes == nullptr || length <= 0)
        return false;

    auto& output = connections[index].output;
    if (output == nullptr)
        return false;

    output->sendMessageNow (juce::MidiMessage (bytes, length));
    return true;
}

bool CMidiPort::Read (uint16_t index, uint8_t* buffer, int capacity, int& bytesRead)
{
    // An open connection with nothing queued returns true with 0 bytes; false means out of range
    // or not started.
    bytesRead = 0;
    if (! valid (index))
        return false;

    auto& queue = connections[index].queue;
    if (queue == nullptr)
        return false;

    const int n = std::min (capacity, queue->GetCount());
    if (n > 0 && queue->Get (buffer, n))
        bytesRead = n;
    return true;
}

juce::String CMidiPort::getInputIdentifier (uint16_t index) const
{
    return valid (index) ? connections[index].inputIdentifier : juce::String();
}

juce::String CMidiPort::getOutputIdentifier (uint16_t index) const
{
    return valid (index) ? connections[index].outputIdentifier : juce::String();
}

bool CMidiPort::isProbeAnswer (const juce::MidiMessage& message, int& outputIndex)
{
    // A read answer of one register: F0 00 01 54, command 14 with the address, count 0, two data bytes, F7.
    if (message.getRawDataSize() != 10)
        return false;

    const auto* d = message.getRawData();
    // Reverses the split made for the probe: an answer with 0x72 and 0x0C gives 2 * 32 + 3 = 67,
    // hence output 3. The size test above makes these reads valid before the header is checked.
    const int address = (d[4] & 0x07) * 32 + ((d[5] >> 2) & 0x1F);
    // Addresses below 64 are refused, as they would give a negative output index.
    if (address <= 63 || d[0] != 0xF0 || d[9] != 0xF7 || d[1] != 0x00 || d[2] != 0x01 || d[3] != 0x54
        || (d[4] & 0x78) != 0x70)
        return false;

    outputIndex = address - 64;
    return true;
}

void CMidiPort::handleIncomingMidiMessage (tavo::MidiInputPort* source, const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (listLock);

    for (auto& connection : connections)
    {
        if (connection.open && connection.input.get() == source)
        {
            if (connection.queue != nullptr)
                connection.queue->Put (message.getRawData(), message.getRawDataSize());
            // A message from an open connection ends here, even if it looks like a probe answer.
            return;
        }
    }

    int outputIndex = 0;
    for (size_t i = 0; i < probes.size(); ++i)
    {
        auto& probe = probes[i];
        if (probe.input.get() != source || ! isProbeAnswer (message, outputIndex))
            continue;

        // The index lies between 0 and 191, so it fits the byte and cannot be mistaken for
        // noOutput. Both fields change under the lock, so the waiting loop does not see one
        // without the other.
        probe.matchedOutput = (uint8_t) outputIndex;
        probe.found = true;
        logLine ("CMidiPort Found Input [" + juce::String ((int) i) + "] Output [" + juce::String (outputIndex) + "]");
    }
}
