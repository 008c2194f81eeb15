#pragma once

#include "devices/protocol/CMidiInterface.h"
#include "devices/protocol/CRingBuffer.h"
#include "platform/midi/MidiBackend.h"

#include <memory>
#include <vector>

/** The link to devices reached through plain MIDI ports, as a USB-attached device presents them.
    Discovery sends a probe read on every output and pairs each output with the input on which
    its answer arrives; each pair is one connection.

    Threads: handleIncomingMidiMessage runs on the MIDI input thread; everything else on the
    message thread. The lists are guarded by listLock, which is never held while calling into
    the MIDI backend, so closing a port (which waits for a callback in progress) cannot deadlock. */
class CMidiPort : public CMidiInterface, public tavo::MidiInputPortCallback
{
public:
    explicit CMidiPort (tavo::MidiBackend& backend = tavo::getMidiBackend());
    ~CMidiPort() override;

    void SetDeviceName (const char* name) override;
    void ExcludeDeviceName (const char*) override {}
    uint16_t GetNumberOfConnections() override;
    bool GetConnectionName (uint16_t index, char* buffer, int bufferSize) override;
    int GetInterfaceType() override { return interfaceMidi; }
    bool SetAlternatePort (uint16_t, bool) override { return false; }
    bool IsOpen (uint16_t index) override;
    bool Start (uint16_t index) override;
    bool Stop (uint16_t index) override;
    bool Write (uint16_t index, const uint8_t* bytes, int length) override;
    bool Read (uint16_t index, uint8_t* buffer, int capacity, int& bytesRead) override;

    /** Received messages: queued for an open connection, or taken as a probe answer. */
    void handleIncomingMidiMessage (tavo::MidiInputPort* source, const juce::MidiMessage& message) override;

    /** The identifiers of a connection's ports (empty out of range). */
    juce::String getInputIdentifier (uint16_t index) const;
    juce::String getOutputIdentifier (uint16_t index) const;

    static constexpr int queueSize = 16384;
    static constexpr juce::uint32 probeWaitMs = 1000;
    static constexpr uint8_t noOutput = 255;

private:
    struct ProbeEntry
    {
        std::unique_ptr<tavo::MidiInputPort> input;
        juce::String identifier;
        uint8_t matchedOutput = noOutput;
        bool found = false;
    };

    struct Connection
    {
        juce::String inputIdentifier, outputIdentifier;
        bool open = false;
        std::unique_ptr<tavo::MidiInputPort> input;
        std::unique_ptr<CRingBuffer> queue;
        std::unique_ptr<tavo::MidiOutputPort> output;
    };

    bool valid (uint16_t index) const { return index < connections.size(); }
    uint16_t discover();
    void closeAll();
    bool passesFilter (const juce::String& portName) const;
    bool isProbeFound (size_t entry) const;
    static bool isProbeAnswer (const juce::MidiMessage& message, int& outputIndex);

    tavo::MidiBackend& backend;
    juce::String nameFilter;
    std::vector<ProbeEntry> probes;
    std::vector<Connection> connections;
    uint16_t connectionCount = 0;
    juce::CriticalSection listLock;

    JUCE_DECLARE_NON_COPYABLE (CMidiPort)
};
