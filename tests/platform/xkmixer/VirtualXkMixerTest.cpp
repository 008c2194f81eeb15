#include "platform/xkmixer/VirtualXkMixer.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<uint8_t>;

// Builds the 20-byte request for control 48, 246, the one the test sets on the driver. Only the
// low byte of each argument is stored, so the arguments must stay below 256. The last four bytes
// are the value, here 0.
Bytes control (uint16_t card, uint16_t marker, uint32_t valueSize, uint8_t reserved = 0)
{
    return { (uint8_t) card, 0, 48, 0, (uint8_t) marker, 0, 246, 0, reserved, 0, 0, 0, (uint8_t) valueSize, 0, 0, 0, 0, 0, 0, 0 };
}

// 2056 bytes are 8 of header and room for 2048 of data. second is stored low byte first: 2048 is
// 0x0800 and becomes 00 08.
Bytes midi (uint32_t card, uint32_t second)
{
    Bytes b (2056, 0);
    b[0] = (uint8_t) card;
    b[4] = (uint8_t) second;
    b[5] = (uint8_t) (second >> 8);
    return b;
}
} // namespace

TEST (VirtualXkMixer, AnswersOnlyRequestsThatMatchTheTableByteForByte)
{
    tavo::VirtualXkMixer driver;
    driver.addCard (1, 12564, 2, 3);
    driver.setControl (1, 48, 246, 0x01020304);
    auto device = driver.open (0);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (driver.open (1), nullptr);

    struct Case
    {
        const char* description;
        uint32_t code;
        Bytes input;
        size_t outputSize;
        bool accepted;
    };
    Bytes info (16, 0);
    info[0] = 1;
    Bytes infoWithJunk = info;
    infoWithJunk[9] = 1;

    // Run from top to bottom on one device: the MIDI read and write need the open before them, and
    // the read after the close must fail although its bytes equal those accepted earlier.
    const std::vector<Case> cases {
        { "get control", 0x001D4C40, control (1, 51, 4), 20, true },
        { "get control without the marker 51", 0x001D4C40, control (1, 50, 4), 20, false },
        { "get control with value size 0", 0x001D4C40, control (1, 51, 0), 20, false },
        { "get control with a reserved byte set", 0x001D4C40, control (1, 51, 4, 1), 20, false },
        { "get control of a missing card", 0x001D4C40, control (2, 51, 4), 20, false },
        { "get control with a short output", 0x001D4C40, control (1, 51, 4), 16, false },
        { "set control", 0x001D8C44, control (1, 51, 0), 0, true },
        { "set control with value size 4", 0x001D8C44, control (1, 51, 4), 0, false },
        { "card info", 0x001D8FCC, info, 16, true },
        { "card info with junk after the card", 0x001D8FCC, infoWithJunk, 16, false },
        { "MIDI open", 0x001D4C80, { 1, 0, 0, 0 }, 0, true },
        { "MIDI open with an output", 0x001D4C80, { 1, 0, 0, 0 }, 4, false },
        { "MIDI read", 0x001D4C88, midi (1, 2048), 2056, true },
        { "MIDI read asking other than 2048", 0x001D4C88, midi (1, 2047), 2056, false },
        { "MIDI write", 0x001D8C8C, midi (1, 3), 0, true },
        { "MIDI write of more than 2048", 0x001D8C8C, midi (1, 2049), 0, false },
        { "MIDI close", 0x001D4C84, { 1, 0, 0, 0 }, 0, true },
        { "MIDI read after close", 0x001D4C88, midi (1, 2048), 2056, false },
        { "an unknown code", 0x001D4C90, { 1, 0, 0, 0 }, 0, false },
    };

    for (const auto& c : cases)
    {
        Bytes output (c.outputSize, 0xEE);
        EXPECT_EQ (device->control (c.code, c.input.data(), c.input.size(), output.data(), output.size()), c.accepted)
            << c.description;
    }

    // Starts at 1 so that the 0 must come from getControl. The accepted set carried the value 0
    // and replaced 0x01020304.
    uint32_t written = 1;
    EXPECT_TRUE (driver.getControl (1, 48, 246, written) && written == 0) << "the accepted set stored its value";
    driver.setControl (1, 48, 246, 0x01020304);
    Bytes output (20);
    const auto get = control (1, 51, 4);
    ASSERT_TRUE (device->control (0x001D4C40, get.data(), get.size(), output.data(), output.size()));
    // The first 16 bytes repeat the request; the value 0x01020304 follows, low byte first, as 4,
    // 3, 2, 1.
    EXPECT_EQ (output, (Bytes { 1, 0, 48, 0, 51, 0, 246, 0, 0, 0, 0, 0, 4, 0, 0, 0, 4, 3, 2, 1 }));

    // Filled with 0xEE so that a byte the driver does not write cannot pass for an expected zero.
    output.assign (16, 0xEE);
    ASSERT_TRUE (device->control (0x001D8FCC, info.data(), info.size(), output.data(), output.size()));
    // 12564 is 0x3114 and appears as 0x14, 0x31 at bytes 4 and 5; the card's 2 and 3 are at bytes
    // 6 and 12.
    EXPECT_EQ (output, (Bytes { 1, 0, 0, 0, 0x14, 0x31, 2, 0, 0, 0, 0, 0, 3, 0, 0, 0 }));
}
