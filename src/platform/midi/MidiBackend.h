#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace tavo
{
class MidiInputPort;

/** Receives the messages of an open input port, on the backend's MIDI input thread. */
class MidiInputPortCallback
{
public:
    virtual ~MidiInputPortCallback() = default;
    virtual void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) = 0;
};

/** An open MIDI input port. Messages reach the callback only between start() and stop(). */
class MidiInputPort
{
public:
    /** Closes the port; once it returns, no callback for this port is running or will run. */
    virtual ~MidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual juce::String getName() const = 0;
    virtual juce::String getIdentifier() const = 0;
};

/** An open MIDI output port. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    virtual juce::String getName() const = 0;
    virtual juce::String getIdentifier() const = 0;
};

/** The operating system's MIDI ports: listing and opening them. The real backend goes through
    juce::MidiInput and juce::MidiOutput; tests use VirtualMidiBackend. */
class MidiBackend
{
public:
    virtual ~MidiBackend() = default;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    /** Opens an input by identifier, stopped; nullptr when it cannot be opened. */
    virtual std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputPortCallback* callback) = 0;

    /** Opens an output by identifier; nullptr when it cannot be opened. */
    virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) = 0;
};

/** The backend links use: the installed one, or the system's MIDI through JUCE. */
MidiBackend& getMidiBackend();

/** Installs a backend for the whole process; nullptr restores the system's. */
void setMidiBackend (MidiBackend* backend) noexcept;

/** Installs a backend for the lifetime of this object. */
class ScopedMidiBackend
{
public:
    explicit ScopedMidiBackend (MidiBackend& backend) { setMidiBackend (&backend); }
    ~ScopedMidiBackend() { setMidiBackend (nullptr); }
    JUCE_DECLARE_NON_COPYABLE (ScopedMidiBackend)
};
} // namespace tavo
