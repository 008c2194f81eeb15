/*
 * Lists and opens the system's MIDI ports through JUCE; on Linux without the ALSA sequencer both
 * lists are empty, and a port that cannot be opened gives nullptr.
 */
#pragma once

#include "platform/midi/MidiBackend.h"

namespace tavo
{
/** The system's MIDI ports through juce::MidiInput and juce::MidiOutput. */
class JuceMidiBackend : public MidiBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputPortCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;
};
} // namespace tavo
