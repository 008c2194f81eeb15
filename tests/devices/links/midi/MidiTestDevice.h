#pragma once

#include "platform/MillisecondClock.h"
#include "platform/midi/VirtualMidiBackend.h"

#include <vector>

namespace miditest
{
using Bytes = std::vector<uint8_t>;

/** A read answer in the short form for one register: count field 0, the value in two data bytes. */
inline Bytes oneRegisterAnswer (int address, uint8_t value)
{
    return { 0xF0, 0x00, 0x01, 0x54, (uint8_t) (0x70 + ((address >> 5) & 7)), (uint8_t) ((address & 0x1F) << 2), 0x00,
             (uint8_t) (value >> 1), (uint8_t) ((value & 1) << 6), 0xF7 };
}

inline juce::MidiMessage toMessage (const Bytes& bytes) { return juce::MidiMessage (bytes.data(), (int) bytes.size()); }

inline Bytes toBytes (const juce::MidiMessage& message)
{
    return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
}

/** Address of a short-form read request, or -1 for anything else. */
inline int readRequestAddress (const juce::MidiMessage& message)
{
    const auto bytes = toBytes (message);
    if (bytes.size() != 8 || bytes[0] != 0xF0 || (bytes[4] & 0x78) != 0x68)
        return -1;
    return (bytes[4] & 7) * 32 + (bytes[5] >> 2) + ((bytes[6] & 1) ? 256 : 0);
}

/** Time that stands still while the virtual MIDI thread still has messages to deliver, and
    otherwise moves on by a step on every reading: answers already sent always arrive before a
    wait runs out, and a wait for an answer that never comes ends at once. */
class DeliveryAwareClock : public tavo::MillisecondClock
{
public:
    explicit DeliveryAwareClock (const tavo::VirtualMidiBackend& b) : backend (b) {}

    juce::uint32 now() override
    {
        if (backend.isIdle())
            current += 7;
        return current.load();
    }

private:
    const tavo::VirtualMidiBackend& backend;
    std::atomic<juce::uint32> current { 5000 };
};

/** A device behind a pair of virtual ports that answers every read request on its input with
    the given answer builder (by default a one-register answer for the requested address). */
struct AnsweringDevice
{
    using Builder = std::function<std::vector<Bytes> (int address)>;

    AnsweringDevice (tavo::VirtualMidiBackend& b, const juce::String& output, std::vector<juce::String> answerInputs,
                     Builder build = {})
        : backend (b)
    {
        if (! build)
            build = [] (int address) { return std::vector<Bytes> { oneRegisterAnswer (address, 0x31) }; };

        backend.setOutputHandler (output, [this, answerInputs, build] (const juce::MidiMessage& message) {
            received.push_back (toBytes (message));
            const int address = readRequestAddress (message);
            if (address < 0)
                return;
            for (auto& answer : build (address))
                for (auto& input : answerInputs)
                    backend.sendToInput (input, toMessage (answer));
        });
    }

    tavo::VirtualMidiBackend& backend;
    std::vector<Bytes> received;
};
} // namespace miditest
