/*
 * Pins the simulator's wire codec to literal bytes. Encoders are compared with fixed messages,
 * host messages are decoded and described, and answers are packed and unpacked again in both
 * forms. The last test covers the step before decoding, which is cutting a byte stream into whole
 * messages however it arrives. The tests share no state, so they can run in any order.
 */
#include "SimTestSupport.h"

using namespace tavo::sim;
using simtest::Bytes;

namespace
{
struct EncodeCase
{
    const char* description;
    Bytes encoded;
    Bytes expected;
};

TEST (SimulatorCodec, EncodesTheQuotedByteSequences)
{
    // The low bit of 0xA5 is set, so the value spills into a second byte: 0x52, then 0x40.
    const uint8_t one = 0xA5;
    // A short message packs 21 bits into three bytes: four of command, eight of address, eight of
    // value and the 256 flag. A read of 1..31 gives 13 << 3 = 0x68, 1 << 2 = 0x04 and 30 << 1 =
    // 0x3C. A long message puts 7 in the low three bits of the command byte and then carries a
    // 16-bit address, so 550 followed by the value 5 becomes 01 09 40 50, padded with zeros.
    const EncodeCase cases[] = {
        { "short read of 1..31", encodeShort (13, 1, 30, false), { 0xF0, 0x00, 0x01, 0x54, 0x68, 0x04, 0x3C, 0xF7 } },
        { "short write of 0 to 27", encodeShort (0, 27, 0, false), { 0xF0, 0x00, 0x01, 0x54, 0x00, 0x6C, 0x00, 0xF7 } },
        { "long read of 256..511", encodeLongRead (256, 255), { 0xF0, 0x00, 0x01, 0x54, 0x6F, 0x00, 0x40, 0x00, 0x0F, 0x78, 0xF7 } },
        { "long write of 5 to 550", encodeLongWrite (550, 5), { 0xF0, 0x00, 0x01, 0x54, 0x07, 0x01, 0x09, 0x40, 0x50, 0xF7 } },
        { "answer with one register: v >> 1 and (v & 1) x 64", encodeAnswer (Form::shortForm, 27, &one, 1), { 0xF0, 0x00, 0x01, 0x54, 0x70, 0x6C, 0x00, 0x52, 0x40, 0xF7 } },
        { "device command 1", encodeDeviceCommand (1), { 0xF0, 0x00, 0x01, 0x54, 0x0F, 0x39, 0x46, 0xF7 } },
        { "device command 2", encodeDeviceCommand (2), { 0xF0, 0x00, 0x01, 0x54, 0x16, 0x74, 0x7E, 0xF7 } },
    };
    for (auto& c : cases)
        EXPECT_EQ (toHex (c.encoded), toHex (c.expected)) << c.description;
}

struct DecodeCase
{
    const char* description;
    Bytes bytes;
    HostMessage::Kind kind;
    Form form;
    // For a read, count is the number of registers after the first: 30 from register 1 ends at 31.
    // A device command carries its check byte in value.
    int address, count, value;
    const char* summary;
};

TEST (SimulatorCodec, DecodesHostMessagesOfBothForms)
{
    using K = HostMessage::Kind;
    // Addresses 224..255 put 7 in the low bits of the short command byte, the same mark the long
    // form uses. Length separates the two: a short message takes 8 bytes, a long write 10 and a
    // long read 11. A read command of 10 bytes fits neither form and comes out as unknown.
    const DecodeCase cases[] = {
        { "short read", { 0xF0, 0x00, 0x01, 0x54, 0x68, 0x04, 0x3C, 0xF7 }, K::read, Form::shortForm, 1, 30, 0, "read 1..31" },
        { "short write", { 0xF0, 0x00, 0x01, 0x54, 0x00, 0x6C, 0x0C, 0xF7 }, K::write, Form::shortForm, 27, 0, 6, "write 27 = 6" },
        { "long read", { 0xF0, 0x00, 0x01, 0x54, 0x6F, 0x00, 0x40, 0x00, 0x0F, 0x78, 0xF7 }, K::read, Form::longForm, 256, 255, 0, "read 256..511 (long)" },
        { "long write", { 0xF0, 0x00, 0x01, 0x54, 0x07, 0x01, 0x09, 0x40, 0x50, 0xF7 }, K::write, Form::longForm, 550, 0, 5, "write 550 = 5 (long)" },
        { "short write with the 256 flag", encodeShort (0, 300 & 0xFF, 200, true), K::write, Form::shortForm, 300, 0, 200, "write 300 = 200" },
        { "short write whose command byte ends in 7 (address 230)", encodeShort (0, 230, 9, false), K::write, Form::shortForm, 230, 0, 9, "write 230 = 9" },
        { "short read of 480 (ends in 7, 256 flag)", encodeShort (13, 480 & 0xFF, 31, true), K::read, Form::shortForm, 480, 31, 0, "read 480..511" },
        { "command 1 (its command byte ends in 7)", encodeDeviceCommand (1), K::command, Form::shortForm, 0xEE, 0, 0x63, "command 1" },
        { "command 2", encodeDeviceCommand (2), K::command, Form::shortForm, 0xDD, 0, 0x3F, "command 2" },
        { "a read answer echoed", { 0xF0, 0x00, 0x01, 0x54, 0x70, 0x6C, 0x00, 0x52, 0x40, 0xF7 }, K::answer, Form::shortForm, 27, 0, 0, "answer from 27 (ignored)" },
        { "command 5", encodeShort (5, 3, 3, false), K::unknown, Form::shortForm, 3, 0, 3, "unknown command 5 (ignored)" },
        { "long read with the wrong length", { 0xF0, 0x00, 0x01, 0x54, 0x6F, 0x00, 0x40, 0x00, 0x0F, 0xF7 }, K::unknown, Form::longForm, 0, 0, 0, "unknown command 13 (ignored)" },
    };
    for (auto& c : cases)
    {
        auto m = decodeHostMessage (c.bytes.data(), (int) c.bytes.size());
        ASSERT_TRUE (m.has_value()) << c.description;
        EXPECT_EQ (m->kind, c.kind) << c.description;
        EXPECT_EQ (m->form, c.form) << c.description;
        EXPECT_EQ (describe (*m), juce::String (c.summary)) << c.description;
        // For unknown messages and answers only kind, form and summary count; the table's numbers
        // for them are not compared.
        if (c.kind != K::unknown && c.kind != K::answer)
        {
            EXPECT_EQ (m->address, c.address) << c.description;
            EXPECT_EQ (m->count, c.count) << c.description;
            EXPECT_EQ (m->value, c.value) << c.description;
        }
    }
}

// A refused message gives no value at all, unlike an unknown command, which has the right header
// and decodes to a kind of its own.
TEST (SimulatorCodec, RefusesWhatIsNotOurs)
{
    const std::pair<const char*, Bytes> cases[] = {
        { "other manufacturer", { 0xF0, 0x00, 0x01, 0x55, 0x68, 0x04, 0x3C, 0xF7 } },
        { "no final F7", { 0xF0, 0x00, 0x01, 0x54, 0x68, 0x04, 0x3C, 0x00 } },
        { "too short", { 0xF0, 0x00, 0x01, 0x54, 0x68, 0xF7 } },
        { "data byte with its top bit set", { 0xF0, 0x00, 0x01, 0x54, 0x68, 0x84, 0x3C, 0xF7 } },
        { "not starting with F0", { 0x00, 0x00, 0x01, 0x54, 0x68, 0x04, 0x3C, 0xF7 } },
    };
    for (auto& [description, bytes] : cases)
        EXPECT_FALSE (decodeHostMessage (bytes.data(), (int) bytes.size()).has_value()) << description;
}

TEST (SimulatorCodec, PacksSevenBitsPerByteMostSignificantFirst)
{
    // Sizes round up to whole seven-bit bytes: 8 data bytes are 64 bits and need 10, while 7 data
    // bytes fill 8 exactly.
    EXPECT_EQ (packedSize (1), 2);
    EXPECT_EQ (packedSize (7), 8);
    EXPECT_EQ (packedSize (8), 10);
    EXPECT_EQ (packedSize (128), 147);

    const Bytes seven { 0xFF, 0x00, 0x80, 0x01, 0x7F, 0xAA, 0x55 };
    Bytes packed;
    pack7 (seven.data(), 7, packed);
    EXPECT_EQ (toHex (packed), "7F 40 10 00 0B 7E 54 55");

    for (int n : { 1, 2, 6, 7, 8, 60, 128, 1024 })
    {
        Bytes data;
        for (int i = 0; i < n; ++i)
            data.push_back ((uint8_t) (i * 37 + 11));
        for (auto form : { Form::shortForm, Form::longForm })
        {
            // A short answer holds at most 256 registers, so 1024 goes through the long form only.
            if (form == Form::shortForm && n > 256)
                continue;
            const auto answer = decodeAnswer (encodeAnswer (form, 128, data.data(), n));
            ASSERT_TRUE (answer.has_value()) << n;
            EXPECT_EQ (answer->form, form);
            EXPECT_EQ (answer->first, 128);
            EXPECT_EQ (answer->data, data) << n;
        }
    }
}

// Answers vary in length, so length cannot tell their forms apart. A short answer is ruled out
// when the low eight bits of its start are 224 or more (500 & 0xFF = 244), when the start needs
// more than nine bits, as 512 does, or when it holds more than 256 registers.
TEST (SimulatorCodec, KnowsWhenAShortAnswerWouldReadAsLong)
{
    EXPECT_TRUE (shortAnswerIsUnambiguous (1, 31));
    EXPECT_TRUE (shortAnswerIsUnambiguous (128, 128));
    EXPECT_TRUE (shortAnswerIsUnambiguous (256, 256));
    EXPECT_FALSE (shortAnswerIsUnambiguous (224, 4));
    EXPECT_FALSE (shortAnswerIsUnambiguous (500, 4));
    EXPECT_FALSE (shortAnswerIsUnambiguous (512, 1));
    EXPECT_FALSE (shortAnswerIsUnambiguous (0, 257));
}

TEST (SimulatorFramer, FindsMessagesInPiecesAndSkipsWhatLiesBetween)
{
    const Bytes stream { 0x11, 0xF7, 0xF0, 0x00, 0x01, 0x54, 0x68, 0x04, 0x3C, 0xF7, 0x22,
                         0xF0, 0x00, 0x01, /* cut short by a new start */ 0xF0, 0x00, 0x01, 0x54, 0x00, 0x6C, 0x0C, 0xF7 };
    // Small pieces end inside messages, so the framer has to keep a partial message between feeds.
    // The discarded count must not depend on the piece size: 11 F7, then 22, then the cut-off F0
    // 00 01 make 6.
    for (int piece : { 1, 3, 100 })
    {
        MessageFramer framer;
        std::vector<Bytes> found;
        for (size_t i = 0; i < stream.size(); i += (size_t) piece)
            framer.feed (stream.data() + i, (int) std::min ((size_t) piece, stream.size() - i), [&] (const uint8_t* m, int n) { found.emplace_back (m, m + n); });
        ASSERT_EQ (found.size(), 2u) << piece;
        EXPECT_EQ (toHex (found[0]), "F0 00 01 54 68 04 3C F7");
        EXPECT_EQ (toHex (found[1]), "F0 00 01 54 00 6C 0C F7");
        EXPECT_EQ (framer.getDiscardedCount(), 6) << piece;
    }

    // With a limit of 16 bytes, a 40-byte message must not reach the callback even though F0 and
    // F7 frame it properly.
    MessageFramer small (16);
    int count = 0;
    Bytes overlong (40, 0x10);
    overlong.front() = 0xF0;
    overlong.back() = 0xF7;
    small.feed (overlong.data(), (int) overlong.size(), [&] (const uint8_t*, int) { ++count; });
    EXPECT_EQ (count, 0);
}
} // namespace
