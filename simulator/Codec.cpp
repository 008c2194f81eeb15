/*
 * Translates register messages between raw bytes and their fields, in both directions, for host
 * requests and for device answers. Header and final F7 frame every message, and the fields between
 * are cut into pieces of at most 7 bits. The short form keeps part of the address in the command
 * byte; the long form puts a marker there and the address in the bytes after it. Register contents
 * in an answer go through pack7 and unpack7, with the count field, always registers minus one,
 * fixing how many there are.
 */
#include "simulator/Codec.h"

#include "devices/protocol/DeviceCommandCheck.h"

namespace tavo::sim
{
namespace
{
    Bytes header()
    {
        return { sysex::start, sysex::manufacturer[0], sysex::manufacturer[1], sysex::manufacturer[2] };
    }

    // The minimum must cover the highest index the caller reads afterwards, and at least the four
    // header bytes compared here.
    bool hasFrame (const uint8_t* b, int length, int minimum)
    {
        if (b == nullptr || length < minimum || b[0] != sysex::start || b[length - 1] != sysex::end)
            return false;
        for (int i = 0; i < 3; ++i)
            if (b[1 + i] != sysex::manufacturer[i])
                return false;
        for (int i = 1; i < length - 1; ++i)
            if (b[i] & 0x80)
                return false;
        return true;
    }

    // Address bits 7..5 sit in the command byte, bits 4..0 in the next, and bit 8 is the lowest
    // bit of the last. Address 300 arrives as 1, 12 and the flag: 32 + 12 + 256.
    int shortAddress (const uint8_t* b) { return (b[4] & 7) * 32 + (b[5] >> 2) + ((b[6] & 1) ? 256 : 0); }
    int shortValue (const uint8_t* b) { return ((b[5] & 3) << 6) | (b[6] >> 1); }
    // Sixteen address bits are split 7, 7 and 2: address 1000 arrives as 1, 122 and 0, giving 512
    // + 488 + 0.
    int longAddress (const uint8_t* b) { return (b[5] << 9) | (b[6] << 2) | (b[7] >> 5); }
    // The count's top five bits share a byte with the two lowest address bits, then come seven
    // bits and four more.
    int longReadCount (const uint8_t* b) { return ((b[7] & 0x1F) << 11) | (b[8] << 4) | (b[9] >> 3); }
    int longWriteValue (const uint8_t* b) { return ((b[7] & 0x1F) << 3) | (b[8] >> 4); }

    // highFieldBits is the top five bits of the count or value, already shifted down by the
    // caller; they fill the byte that the two lowest address bits leave open.
    void appendLongAddress (Bytes& m, int address, int highFieldBits)
    {
        m.push_back ((uint8_t) ((address >> 9) & 0x7F));
        m.push_back ((uint8_t) ((address >> 2) & 0x7F));
        m.push_back ((uint8_t) (((address & 3) << 5) | (highFieldBits & 0x1F)));
    }
} // namespace

std::optional<HostMessage> decodeHostMessage (const uint8_t* b, int length)
{
    if (! hasFrame (b, length, sysex::shortLength))
        return std::nullopt;

    HostMessage m;
    m.command = (b[4] >> 3) & 0x0F;
    const bool marked = (b[4] & 7) == sysex::longMarker;

    // Answers are taken out before the length tests because their length varies with the data. A
    // marked one under 11 bytes cannot hold the long fields, so its address is read the short way.
    if (m.command == sysex::readAnswer)
    {
        m.kind = HostMessage::Kind::answer;
        m.form = marked && length >= sysex::longReadLength ? Form::longForm : Form::shortForm;
        m.address = m.form == Form::longForm ? longAddress (b) : shortAddress (b);
        return m;
    }

    if (length == sysex::shortLength)
    {
        m.form = Form::shortForm;
        m.address = shortAddress (b);
        m.value = shortValue (b);
        m.high = (b[6] & 1) != 0;
        switch (m.command)
        {
            case sysex::write: m.kind = HostMessage::Kind::write; break;
            // A read request carries its count where a write has its value, so the number is
            // moved: a field of 30 from address 1 means registers 1..31.
            case sysex::readRequest:
                m.kind = HostMessage::Kind::read;
                m.count = m.value;
                m.value = 0;
                break;
            case sysex::command1:
            case sysex::command2: m.kind = HostMessage::Kind::command; break;
            default: m.kind = HostMessage::Kind::unknown; break;
        }
        return m;
    }

    m.form = Form::longForm;
    if (marked && length == sysex::longWriteLength && m.command == sysex::write)
    {
        m.kind = HostMessage::Kind::write;
        m.address = longAddress (b);
        m.value = longWriteValue (b);
    }
    else if (marked && length == sysex::longReadLength && m.command == sysex::readRequest)
    {
        m.kind = HostMessage::Kind::read;
        m.address = longAddress (b);
        m.count = longReadCount (b);
    }
    else
    {
        m.kind = HostMessage::Kind::unknown;
    }
    return m;
}

juce::String describe (const HostMessage& m)
{
    const juce::String suffix = m.form == Form::longForm ? " (long)" : "";
    switch (m.kind)
    {
        case HostMessage::Kind::write: return "write " + juce::String (m.address) + " = " + juce::String (m.value) + suffix;
        case HostMessage::Kind::read: return "read " + juce::String (m.address) + ".." + juce::String (m.lastAddress()) + suffix;
        case HostMessage::Kind::command: return "command " + juce::String (m.command);
        case HostMessage::Kind::answer: return "answer from " + juce::String (m.address) + " (ignored)";
        case HostMessage::Kind::unknown: break;
    }
    return "unknown command " + juce::String (m.command) + " (ignored)";
}

juce::String toHex (const uint8_t* bytes, int length)
{
    juce::String text;
    text.preallocateBytes ((size_t) length * 3);
    for (int i = 0; i < length; ++i)
    {
        if (i > 0)
            text << ' ';
        text << juce::String::toHexString ((int) bytes[i]).paddedLeft ('0', 2).toUpperCase();
    }
    return text;
}

// Bit 8 of the address is not taken from address but from high, so a write of 200 to register 300
// needs high set and gives 01 33 11 between header and F7.
Bytes encodeShort (int command, int address, int value, bool high)
{
    auto m = header();
    m.push_back ((uint8_t) (((command & 0x0F) << 3) | ((address >> 5) & 7)));
    m.push_back ((uint8_t) (((address & 0x1F) << 2) | ((value >> 6) & 3)));
    m.push_back ((uint8_t) (((value & 0x3F) << 1) | (high ? 1 : 0)));
    m.push_back (sysex::end);
    return m;
}

// countField is the number of registers minus one: 256..511 is first 256 with 255, which gives 6F
// 00 40 00 0F 78 after the header.
Bytes encodeLongRead (int first, int countField)
{
    auto m = header();
    m.push_back ((uint8_t) ((sysex::readRequest << 3) | sysex::longMarker));
    appendLongAddress (m, first, countField >> 11);
    m.push_back ((uint8_t) ((countField >> 4) & 0x7F));
    m.push_back ((uint8_t) ((countField & 0x0F) << 3));
    m.push_back (sysex::end);
    return m;
}

// The value's upper five bits travel with the address and its lower three in bits 6..4 of the next
// byte, where longWriteValue looks for them.
Bytes encodeLongWrite (int address, int value)
{
    auto m = header();
    m.push_back ((uint8_t) ((sysex::write << 3) | sysex::longMarker));
    appendLongAddress (m, address, (value >> 3) & 0x1F);
    m.push_back ((uint8_t) ((value & 7) << 4));
    m.push_back (sysex::end);
    return m;
}

Bytes encodeDeviceCommand (int command)
{
    const auto c = (uint8_t) command;
    return encodeShort (command, DeviceCommandCheck::addressByteFor (c), DeviceCommandCheck::checkByteFor (c), false);
}

// Only first is written into the message, so only its bits can imitate the marker: a run from 223
// gives 6 and passes even though it continues past 224, while 224 itself gives 7.
bool shortAnswerIsUnambiguous (int first, int n)
{
    return first >= 0 && first <= 511 && n >= 1 && n <= 256 && ((first >> 5) & 7) != sysex::longMarker;
}

// n must be at least 1, since 0 would make the count field -1 and set all its bits. The form is
// used as given, so a caller choosing the short one has to test shortAnswerIsUnambiguous first.
Bytes encodeAnswer (Form form, int first, const uint8_t* data, int n)
{
    const int countField = n - 1;
    auto m = header();
    m.reserve ((size_t) (12 + packedSize (n)));
    // Here bit 8 comes from first itself. The count field keeps eight bits, so more than 256
    // registers would announce a count that does not match the data, and decodeAnswer would refuse
    // the message by its length.
    if (form == Form::shortForm)
    {
        m.push_back ((uint8_t) ((sysex::readAnswer << 3) | ((first >> 5) & 7)));
        m.push_back ((uint8_t) (((first & 0x1F) << 2) | ((countField >> 6) & 3)));
        m.push_back ((uint8_t) (((countField & 0x3F) << 1) | ((first >> 8) & 1)));
    }
    else
    {
        m.push_back ((uint8_t) ((sysex::readAnswer << 3) | sysex::longMarker));
        appendLongAddress (m, first, countField >> 11);
        m.push_back ((uint8_t) ((countField >> 4) & 0x7F));
        m.push_back ((uint8_t) ((countField & 0x0F) << 3));
    }
    pack7 (data, n, m);
    m.push_back (sysex::end);
    return m;
}

// Appends to out without clearing it, which lets encodeAnswer pack straight after its header. FF
// 01 becomes 7F 40 20: seven ones, then the last one with six zeros, then 01 padded with five
// zeros.
void pack7 (const uint8_t* data, int n, Bytes& out)
{
    uint32_t acc = 0;
    int bits = 0;
    for (int i = 0; i < n; ++i)
    {
        acc = (acc << 8) | data[i];
        bits += 8;
        while (bits >= 7)
        {
            bits -= 7;
            out.push_back ((uint8_t) ((acc >> bits) & 0x7F));
        }
        // At most six unsent bits are carried into the next byte, so acc never holds more than 14.
        acc &= (1u << bits) - 1;
    }
    // Every seventh byte the bits come out even, and no padded byte is added.
    if (bits > 0)
        out.push_back ((uint8_t) ((acc << (7 - bits)) & 0x7F));
}

// Stops at n bytes or when the input runs out, so the result can be shorter than n; bits left over
// at the end are padding and are dropped.
Bytes unpack7 (const uint8_t* packed, int packedLength, int n)
{
    Bytes out;
    out.reserve ((size_t) std::max (0, n));
    uint32_t acc = 0;
    int bits = 0;
    for (int i = 0; i < packedLength && (int) out.size() < n; ++i)
    {
        acc = (acc << 7) | (packed[i] & 0x7F);
        bits += 7;
        if (bits >= 8)
        {
            bits -= 8;
            out.push_back ((uint8_t) (acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    return out;
}

std::optional<Answer> decodeAnswer (const uint8_t* b, int length)
{
    // Ten bytes is the shortest answer there is: seven up to the short count, two for one packed
    // register, and F7. It also keeps the long fields, which reach b[9], within the message.
    if (! hasFrame (b, length, 10) || ((b[4] >> 3) & 0x0F) != sysex::readAnswer)
        return std::nullopt;

    Answer a;
    int countField, dataStart;
    if ((b[4] & 7) == sysex::longMarker)
    {
        a.form = Form::longForm;
        a.first = longAddress (b);
        countField = longReadCount (b);
        dataStart = 10;
    }
    else
    {
        a.form = Form::shortForm;
        a.first = shortAddress (b);
        countField = shortValue (b);
        dataStart = 7;
    }

    const int n = countField + 1;
    // The length must match the count exactly, so unpack7 below has the input for all n registers
    // and a cut or overlong answer is refused.
    if (dataStart + packedSize (n) + 1 != length)
        return std::nullopt;
    a.data = unpack7 (b + dataStart, packedSize (n), n);
    return a;
}
} // namespace tavo::sim
