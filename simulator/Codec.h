#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

/** The simulated converter's own encoder and decoder of the register messages. Written apart
    from the application's protocol engine on purpose, so that a mistake shared by both cannot
    hide: tests check each against literal byte sequences. */
namespace tavo::sim
{
using Bytes = std::vector<uint8_t>;

namespace sysex
{
    constexpr uint8_t start = 0xF0;
    constexpr uint8_t end = 0xF7;
    constexpr uint8_t manufacturer[3] = { 0x00, 0x01, 0x54 };
    constexpr uint8_t longMarker = 7;

    // Command numbers (bits 6..3 of the command byte).
    constexpr int write = 0;
    constexpr int command1 = 1;
    constexpr int command2 = 2;
    constexpr int readRequest = 13;
    constexpr int readAnswer = 14;

    constexpr int shortLength = 8;
    constexpr int longWriteLength = 10;
    constexpr int longReadLength = 11;
} // namespace sysex

enum class Form
{
    shortForm,
    longForm
};

/** One message from the host, as the device firmware understands it. */
struct HostMessage
{
    enum class Kind
    {
        write,   // value to address
        read,    // registers address .. address + count
        command, // device command 1 or 2 (address byte and check byte in address/value)
        answer,  // a read answer: not meant for a device
        unknown  // our header, but no command this firmware knows
    };

    Kind kind = Kind::unknown;
    Form form = Form::shortForm;
    int command = 0; // command number, bits 6..3 of the command byte
    int address = 0; // register address (short form: including the 256 flag)
    int count = 0;   // read: number of registers minus one
    int value = 0;   // write: the value; command: the check byte
    bool high = false;

    int lastAddress() const { return address + count; }
};

/** Decodes one complete message F0 .. F7. Empty when it is not ours: too short, wrong header,
    no final F7, a data byte with its top bit set, or a length no form of the command has.
    The long marker alone does not decide the form: an 8-byte message is always short, since
    short messages for addresses 224..255 and 480..511 (and device command 1) end in 7 too. */
std::optional<HostMessage> decodeHostMessage (const uint8_t* bytes, int length);

/** A one-line summary for logs and the wire record: "write 27 = 6", "read 1..31",
    "read 256..511 (long)", "command 2". */
juce::String describe (const HostMessage& message);

/** "F0 00 01 54 ..." */
juce::String toHex (const uint8_t* bytes, int length);
inline juce::String toHex (const Bytes& bytes) { return toHex (bytes.data(), (int) bytes.size()); }

// Encoders. Addresses and values are cut to the bits each form carries.
Bytes encodeShort (int command, int address, int value, bool high);
Bytes encodeLongRead (int first, int countField);
Bytes encodeLongWrite (int address, int value);
/** Device command 1 or 2 with its complemented address byte and check byte. */
Bytes encodeDeviceCommand (int command);

/** A read answer carrying n registers from first. Short form only addresses 0..511 and at most
    256 registers. */
Bytes encodeAnswer (Form form, int first, const uint8_t* data, int n);

/** Whether a short-form answer for first..first+n-1 reads back as what it is: the address fits,
    the count fits, and the command byte does not end in the long marker. */
bool shortAnswerIsUnambiguous (int first, int n);

/** Seven data bits per MIDI byte, most significant bit first, last byte padded with zeros. */
constexpr int packedSize (int n) { return (8 * n + 6) / 7; }
void pack7 (const uint8_t* data, int n, Bytes& out);
Bytes unpack7 (const uint8_t* packed, int packedLength, int n);

/** A decoded read answer (what the device sends). Used by tests and tools that watch the wire. */
struct Answer
{
    Form form = Form::shortForm;
    int first = 0;
    Bytes data;
};
std::optional<Answer> decodeAnswer (const uint8_t* bytes, int length);
inline std::optional<Answer> decodeAnswer (const Bytes& b) { return decodeAnswer (b.data(), (int) b.size()); }
} // namespace tavo::sim
