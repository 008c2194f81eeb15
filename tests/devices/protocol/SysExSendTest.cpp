/*
 * Checks the bytes the register engine sends and what it does when it cannot send. A table pairs
 * each call with its complete expected message, for short and long addressing and for device
 * commands. The remaining tests cover missing, closed and failing links, the end of the register
 * space, and the difference between writing to the device and also storing in the image.
 */
#include "TestRegisters.h"

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

namespace
{
// The action is a callable, so one loop can run reads, writes and commands alike; longAddressing
// is set on the engine before it runs.
struct SendCase
{
    const char* description;
    bool longAddressing;
    std::function<bool (CSysExRegisters&)> action;
    Bytes expected;
};

// A read sends last minus first: 1..31 gives 30, shifted left to 0x3C. Long 256..511 gives 0x40 <<
// 2 = 256 and a count of 0x0F * 16 + 15 = 255. Without long addressing, 600 goes out as 600 - 512
// = 88 plus the 256 flag, which the short layout reads as 344. Command 0x1D is cut to its low four
// bits, 13, so it cannot spill beyond its field.
const SendCase sendCases[] = {
    { "short read of registers 1..31", false, [] (CSysExRegisters& r) { return r.RequestRegisters (1, 31); },
      { 0xF0, 0x00, 0x01, 0x54, 0x68, 0x04, 0x3C, 0xF7 } },
    { "short write of 0 to register 27", false, [] (CSysExRegisters& r) { return r.SetRegister (27, 0); },
      { 0xF0, 0x00, 0x01, 0x54, 0x00, 0x6C, 0x00, 0xF7 } },
    { "long read of registers 256..511", true, [] (CSysExRegisters& r) { return r.RequestRegisters (256, 511); },
      { 0xF0, 0x00, 0x01, 0x54, 0x6F, 0x00, 0x40, 0x00, 0x0F, 0x78, 0xF7 } },
    { "long write of 5 to register 550", true, [] (CSysExRegisters& r) { return r.WriteRegister (550, 5); },
      { 0xF0, 0x00, 0x01, 0x54, 0x07, 0x01, 0x09, 0x40, 0x50, 0xF7 } },
    { "long addressing still writes registers below 256 in the short form", true, [] (CSysExRegisters& r) { return r.WriteRegister (27, 0); },
      { 0xF0, 0x00, 0x01, 0x54, 0x00, 0x6C, 0x00, 0xF7 } },
    { "write above 255 without long addressing carries the 256 flag", false, [] (CSysExRegisters& r) { return r.WriteRegister (300, 0x81); },
      { 0xF0, 0x00, 0x01, 0x54, 0x01, 0x32, 0x03, 0xF7 } },
    { "read at 600 without long addressing keeps only address bits 7..0 and the 256 flag", false, [] (CSysExRegisters& r) { return r.RequestRegisters (600, 609); },
      { 0xF0, 0x00, 0x01, 0x54, 0x6A, 0x60, 0x13, 0xF7 } },
    { "short message keeps the low bits of every field", false, [] (CSysExRegisters& r) { return r.SendShortMessage (0x1D, 0x1FF, 0x1FF, 3); },
      { 0xF0, 0x00, 0x01, 0x54, 0x6F, 0x7F, 0x7F, 0xF7 } },
    { "device command 1 with its check byte", false, [] (CSysExRegisters& r) { return r.SendDeviceCommand (1); },
      { 0xF0, 0x00, 0x01, 0x54, 0x0F, 0x39, 0x46, 0xF7 } },
    { "device command 2 with its check byte", false, [] (CSysExRegisters& r) { return r.SendDeviceCommand (2); },
      { 0xF0, 0x00, 0x01, 0x54, 0x16, 0x74, 0x7E, 0xF7 } },
};
} // namespace

TEST (CSysExRegistersSend, BuildsEveryMessageFormByteForByte)
{
    for (const auto& c : sendCases)
    {
        AttachedEngine e;
        e.engine.SetLongAddressing (c.longAddressing);
        EXPECT_TRUE (c.action (e.engine)) << c.description;
        // Exactly one message per call; the ASSERT also protects the access to the first element
        // below.
        ASSERT_EQ (e.written.size(), 1u) << c.description;
        EXPECT_EQ (e.written[0], c.expected) << c.description;
    }
}

TEST (CSysExRegistersSend, NothingIsSentWithoutAnOpenLinkOrOutsideTheRegisterSpace)
{
    TestRegisters detached;
    // An engine without a link refuses each kind of send with false.
    EXPECT_FALSE (detached.SendShortMessage (0, 1, 2, 0));
    EXPECT_FALSE (detached.WriteRegister (550, 1));
    EXPECT_FALSE (detached.RequestRegisters (0, 10));
    EXPECT_FALSE (detached.SendDeviceCommand (1));

    AttachedEngine e;
    e.engine.SetLongAddressing (true);
    e.link.Stop (0);
    EXPECT_FALSE (e.engine.WriteRegister (550, 1)) << "long write on a closed connection";
    EXPECT_FALSE (e.engine.RequestRegisters (300, 400)) << "long read on a closed connection";
    // SetRegister stores first and sends second, so false does not mean that the image is
    // unchanged.
    EXPECT_FALSE (e.engine.SetRegister (5, 9));
    EXPECT_EQ (e.engine.GetRegister (5), 9) << "the image is updated even when sending fails";
    EXPECT_TRUE (e.written.empty());

    // Reopened so that the refusal below comes from the address and not from the closed
    // connection.
    e.link.Start (0);
    EXPECT_FALSE (e.engine.SetRegister (8192, 7));
    // Reading outside the space yields 0xFF, and the last valid register is untouched, so 8192 was
    // neither stored nor clamped to 8191.
    EXPECT_EQ (e.engine.GetRegister (8192), 0xFF);
    EXPECT_EQ (e.engine.GetRegister (8191), 0);
    EXPECT_TRUE (e.written.empty());

    e.link.setWriteFails (true);
    EXPECT_FALSE (e.engine.WriteRegister (3, 1)) << "the link's Write result is passed on";
}

TEST (CSysExRegistersSend, WriteRegisterLeavesTheImageAloneAndSetRegisterStores)
{
    AttachedEngine e;
    // WriteRegister only sends: the image still reads 0 afterwards. SetRegister does both, shown
    // here on the last valid register.
    EXPECT_TRUE (e.engine.WriteRegister (40, 0x12));
    EXPECT_EQ (e.engine.GetRegister (40), 0);
    EXPECT_TRUE (e.engine.SetRegister (8191, 0x34));
    EXPECT_EQ (e.engine.GetRegister (8191), 0x34);
}
