// Reading OSC packets: what a sender means arrives whole; anything malformed, oversized or
// nested too deep refuses the whole packet, and no prefix of a packet is read as a packet.
#include "OscBytes.h"

#include "remote/osc/OscPacket.h"

#include <gtest/gtest.h>

#include <cmath>

namespace osc = tavo::osc;
using namespace oscbytes;

namespace
{
// The length comes from the string itself, not from a terminator, so the zero bytes that pad OSC
// fields are counted and an empty string is read as a packet of 0 bytes.
osc::Packet read (const Bytes& b) { return osc::readPacket (b.data(), b.size()); }
} // namespace

TEST (OscPacket, AMessageAndABundleOfMessagesArriveWhole)
{
    const auto one = read (message ("/tavo/1/output/monitor-l/volume", ",fis", { -12.5f, int32_t (3), std::string ("Word Clock") }));
    ASSERT_TRUE (one.ok()) << one.error;
    ASSERT_EQ (one.messages.size(), 1u);
    const auto& m = one.messages[0];
    EXPECT_EQ (m.getAddressPattern().toString(), "/tavo/1/output/monitor-l/volume");
    ASSERT_EQ (m.size(), 3);
    EXPECT_EQ (m[0].getFloat32(), -12.5f);
    EXPECT_EQ (m[1].getInt32(), 3);
    EXPECT_EQ (m[2].getString(), "Word Clock");

    // Nested bundles come out as one flat list in the order of the datagram: /a, then /b from the
    // inner bundle, then /c, whose tag string is a bare comma and which therefore holds no
    // argument.
    const auto many = read (bundle ({ message ("/a", 1), bundle ({ message ("/b", 2.0f) }), query ("/c") }));
    ASSERT_TRUE (many.ok()) << many.error;
    ASSERT_EQ (many.messages.size(), 3u);
    EXPECT_EQ (many.messages[1].getAddressPattern().toString(), "/b");
    EXPECT_TRUE (many.messages[2].isEmpty());

    // Floats are read as they are: whether NaN is a value is the bridge's question.
    const auto nan = read (message ("/a", std::nanf ("")));
    ASSERT_TRUE (nan.ok());
    EXPECT_TRUE (std::isnan (nan.messages[0][0].getFloat32()));
}

TEST (OscPacket, MalformedPacketsAreRefusedWhole)
{
    struct Case
    {
        const char* what;
        Bytes packet;
    };
    std::string bigString (9000, 'x');
    std::vector<Bytes> tooMany (osc::maxMessages + 1, message ("/a", 1));
    // Literals with zero bytes inside are given their length, since Bytes would otherwise stop at
    // the first zero. The cut bundle keeps 24 bytes: a 16-byte header, an element size of 12 and 4
    // bytes of that element; with the 4 appended, 8 bytes stand where 12 are declared.
    const Case cases[] = {
        { "an unknown type tag", message ("/a", ",x", { int32_t (1) }) },
        { "tags without their comma", message ("/a", "f", { 1.0f }) },
        { "a tag without its argument", message ("/a", ",ii", { int32_t (1) }) },
        { "an argument without its tag", message ("/a", ",i", { int32_t (1), int32_t (2) }) },
        { "a string without its end", Bytes ("/abc") },
        { "padding that is not zeros", Bytes ("/ab\0x\0\0\0,\0\0\0", 12) },
        { "no address", message ("tavo/1", ",i", { int32_t (1) }) },
        { "an address with wildcards", message ("/tavo/*/refresh", ",", {}) },
        { "an address with a space", message ("/tavo/1/a b", ",", {}) },
        { "a blob longer than the packet", message ("/a", ",b", { Blob { "abcd", 0x7FFFFFFF } }) },
        { "a blob longer by one", message ("/a", ",b", { Blob { "abcd", 5 } }) },
        { "a bundle nested too deep", nested (osc::maxBundleDepth + 1, message ("/a", 1)) },
        { "a bundle element longer than the bundle", bundle ({ message ("/a", 1) }).substr (0, 24) + Bytes ("\0\0\0\x40", 4) },
        { "a bundle element of size 0", bundle ({}) + Bytes (4, '\0') },
        { "a bundle of too many messages", bundle (tooMany) },
        { "a packet over the size cap", message ("/a", bigString) },
        { "a size not a multiple of 4", message ("/a", 1) + "x" },
        { "neither message nor bundle", Bytes ("abcd") },
        { "nothing", Bytes() },
        { "an address without type tags", Bytes ("/abc\0\0\0\0", 8) },
        { "invalid UTF-8", message ("/a", std::string ("\xff\xfe")) },
    };
    for (const auto& c : cases)
    {
        const auto p = read (c.packet);
        EXPECT_FALSE (p.ok()) << c.what;
        // Messages read before the fault must be gone too: the bundle with one message too many
        // starts with maxMessages valid ones.
        EXPECT_TRUE (p.messages.empty()) << c.what;
    }

    // The deepest nesting allowed still reads.
    EXPECT_TRUE (read (nested (osc::maxBundleDepth, message ("/a", 1))).ok());
}

TEST (OscPacket, NoPrefixOfAMessageReads)
{
    const auto whole = message ("/tavo/1/mix/monitor/line-in-l", ",fs", { -6.0f, std::string ("Word Clock") });
    ASSERT_TRUE (read (whole).ok());
    // The whole is 52 bytes: 32 of address, 4 of tags, 4 of float and 12 of text. Cuts at 32, 36
    // and 40 fall on field ends and on multiples of 4, so the size alone does not give them away;
    // at 40 the s tag is left without its argument.
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE (read (whole.substr (0, length)).ok()) << "cut at " << length;
}
