/*
 * Feeds answers from the device to the register engine and checks what ends up in its image. One
 * half hands complete messages straight to ParseMessage, well-formed and damaged, and looks at the
 * result, the answer counter and single registers. The other half uses an attached engine to cover
 * the change callback and the order of requests, writes and answers, where a late answer must not
 * undo a newer write.
 */
#include "TestRegisters.h"
#include "support/SysExAnswers.h"

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;
using tavo::testing::makeAnswer;

namespace
{
// Result, counter and stored value are separate outcomes: a message can be accepted and counted
// and still store nothing, or be refused although it was counted.
struct AnswerCase
{
    const char* description;
    Bytes message;
    bool result;
    bool counted;     // whether the answer counter grows
    int address;      // register to look at, -1 for none
    uint8_t expected; // its value afterwards (the image starts zeroed)
};

Bytes withExtra (Bytes m, std::initializer_list<uint8_t> beforeEnd)
{
    // Inserts in front of the final F7, so the message keeps a valid frame but no longer has the
    // length its count announces.
    m.insert (m.end() - 1, beforeEnd);
    return m;
}

Bytes prefixed (Bytes prefix, const Bytes& m)
{
    prefix.insert (prefix.end(), m.begin(), m.end());
    return prefix;
}

// The first case packs 0xB3 as 0x59 and 0x40, with 0x14 >> 2 = 5 as the address. In the
// missing-data case 0x14 >> 1 = 10 announces 11 registers, which need 13 data bytes, but only 2
// follow. Where nothing may be stored, the expected 0 is the untouched start value.
const AnswerCase answerCases[] = {
    { "one register in ten bytes: v >> 1 and (v & 1) * 64",
      { 0xF0, 0x00, 0x01, 0x54, 0x70, 0x14, 0x00, 0x59, 0x40, 0xF7 },
      true,
      true,
      5,
      0xB3 },
    { "short answer with the 256 flag", makeAnswer (300, { 1, 2, 0x9C }, false), true, true, 302, 0x9C },
    { "long answer far up", makeAnswer (5000, { 7, 8, 9, 10, 11, 12, 13, 14, 15 }, true), true, true, 5008, 15 },
    { "bytes before the F0 are skipped", prefixed ({ 0x11, 0x22 }, makeAnswer (6, { 0x42 }, false)), true, true, 6, 0x42 },
    { "wrong manufacturer", { 0xF0, 0x00, 0x02, 0x54, 0x70, 0x14, 0x00, 0x59, 0x40, 0xF7 }, false, false, 5, 0 },
    { "no final F7", { 0xF0, 0x00, 0x01, 0x54, 0x70, 0x14, 0x00, 0x59, 0x40, 0x00 }, false, false, 5, 0 },
    { "a zero byte stops the search for F0", { 0x00, 0xF0, 0x00, 0x01, 0x54, 0x70, 0x14, 0x00, 0x59, 0x40, 0xF7 }, false, false, 5, 0 },
    { "a write echoed by the device is ignored", { 0xF0, 0x00, 0x01, 0x54, 0x00, 0x14, 0x02, 0xF7 }, true, false, 5, 0 },
    { "a count of 4096 or more", makeAnswer (0, Bytes (4096, 1), true), false, true, 0, 0 },
    { "the F7 does not follow the data at once", withExtra (makeAnswer (5, { 0xB3 }, false), { 0x01 }), true, true, 5, 0 },
    { "data announced but missing", { 0xF0, 0x00, 0x01, 0x54, 0x70, 0x14, 0x14, 0x59, 0x40, 0xF7 }, true, true, 5, 0 },
    { "address fields cut short", { 0xF0, 0x00, 0x01, 0x54, 0x77, 0x00, 0xF7 }, false, true, -1, 0 },
};
} // namespace

TEST (CSysExRegistersAnswers, TheTestAnswerBuilderMatchesTheTenByteAnswer)
{
    // Ties the helper to a message written out by hand; without it, an error in makeAnswer could
    // agree with the same error in the decoder.
    EXPECT_EQ (makeAnswer (5, { 0xB3 }, false), answerCases[0].message);
}

TEST (CSysExRegistersAnswers, DecodesWellFormedAnswersAndIgnoresMalformedOnes)
{
    for (const auto& c : answerCases)
    {
        // A new engine for each case, so the counter starts at 0 and no value is left over from
        // the case before.
        TestRegisters r;
        EXPECT_EQ (r.ParseMessage (c.message.data(), (int) c.message.size()), c.result) << c.description;
        EXPECT_EQ (r.GetAnswerCount(), c.counted ? 1u : 0u) << c.description;
        if (c.address >= 0)
        {
            EXPECT_EQ (r.GetRegister (c.address), c.expected) << c.description;
        }
    }
}

TEST (CSysExRegistersAnswers, StoresEveryRegisterOfAMeterBlockAndRecordsItsStart)
{
    TestRegisters r;
    // Must use the same seed as the meter answer below, as the two are compared byte for byte.
    const auto values = tavo::testing::patternValues (128, 3);
    const auto m = tavo::testing::makeMeterAnswer (3);
    ASSERT_TRUE (r.ParseMessage (m.data(), (int) m.size()));
    EXPECT_EQ (r.GetLastAnswerAddress(), 128);
    EXPECT_EQ (Bytes (r.GetImage() + 128, r.GetImage() + 256), values);
    // The neighbours of the block 128..255 stay 0, which shows that the answer was stored neither
    // one too low nor one too far.
    EXPECT_EQ (r.GetRegister (127), 0);
    EXPECT_EQ (r.GetRegister (256), 0);
}

TEST (CSysExRegistersAnswers, A5InRegister27LeavesZeroAndOtherValuesStay)
{
    TestRegisters r;
    // Only register 27 treats 0xA5 specially: it is stored as 0, while both neighbours take their
    // values as sent. The second answer shows that 0xA4 in the same register is kept.
    auto m = makeAnswer (26, { 1, 0xA5, 2 }, false);
    ASSERT_TRUE (r.ParseMessage (m.data(), (int) m.size()));
    EXPECT_EQ (r.GetRegister (26), 1);
    EXPECT_EQ (r.GetRegister (27), 0);
    EXPECT_EQ (r.GetRegister (28), 2);

    m = makeAnswer (27, { 0xA4 }, false);
    ASSERT_TRUE (r.ParseMessage (m.data(), (int) m.size()));
    EXPECT_EQ (r.GetRegister (27), 0xA4);
}

namespace
{
// Counts through the first pointer and checks that the second arrives unchanged; the tag is only
// compared, never dereferenced.
void countCall (void* calls, void* tag)
{
    ++*static_cast<int*> (calls);
    EXPECT_EQ (tag, reinterpret_cast<void*> (0x1234));
}
} // namespace

TEST (CSysExRegistersAnswers, WatchedRegistersRaiseTheCallbackWithItsTwoValues)
{
    AttachedEngine e;
    int calls = 0;
    // Watches two single registers, 128 and 640, not the range between them. An answer raises the
    // callback once if it covers either.
    e.engine.SetChangeCallback (128, 640, countCall, &calls, reinterpret_cast<void*> (0x1234));

    e.receive (makeAnswer (0, { 1, 2, 3 }, false));
    EXPECT_EQ (calls, 0) << "no watched register in the answer";

    e.receive (tavo::testing::makeMeterAnswer (9));
    EXPECT_EQ (calls, 1);

    e.receive (makeAnswer (600, Bytes (60, 4), true));
    EXPECT_EQ (calls, 2) << "640 lies inside 600..659";

    // Covers 641..648 and so misses the watched register by one.
    e.receive (makeAnswer (641, Bytes (8, 4), true));
    EXPECT_EQ (calls, 2);
}

TEST (CSysExRegistersAnswers, AnAnswerRunningPastTheRegisterSpaceStoresWhatFitsWithoutCallback)
{
    TestRegisters r;
    int calls = 0;
    // Register 8190 is watched and does receive its value, yet an answer that runs past 8191
    // raises no callback.
    r.SetChangeCallback (8190, 0, countCall, &calls, reinterpret_cast<void*> (0x1234));

    const auto m = makeAnswer (8190, { 0x11, 0x22, 0x33, 0x44 }, true);
    EXPECT_TRUE (r.ParseMessage (m.data(), (int) m.size()));
    EXPECT_EQ (r.GetRegister (8190), 0x11);
    EXPECT_EQ (r.GetRegister (8191), 0x22);
    EXPECT_EQ (r.GetLastAnswerAddress(), 8190);
    EXPECT_EQ (calls, 0);

    // Starts wholly outside the image: the message is still accepted and its address recorded.
    const auto beyond = makeAnswer (9000, { 0x55 }, true);
    EXPECT_TRUE (r.ParseMessage (beyond.data(), (int) beyond.size()));
    EXPECT_EQ (r.GetLastAnswerAddress(), 9000);
}

TEST (CSysExRegistersAnswers, AnAnswerLeavesAloneARegisterWrittenAfterItsRequestWasSent)
{
    // The device answers a read with what it had when it read; a write sent after the request
    // reached it after that, so the answer is older than the write.
    struct Case
    {
        const char* description;
        bool writeBeforeRequest, request, writeAfterRequest;
        uint8_t expected41;
    };
    const Case cases[] = {
        { "written after the request: the write stays", false, true, true, 0x33 },
        { "written before the request: the answer stands", true, true, false, 0x22 },
        { "no request (a block sent on its own): the answer stands", false, false, true, 0x22 },
        { "written before and after: the later write stays", true, true, true, 0x33 },
    };
    for (const auto& c : cases)
    {
        AttachedEngine e;
        if (c.writeBeforeRequest)
            e.engine.SetRegister (41, 0x11);
        // The order of these three steps is the test: a write is protected only if it follows a
        // request whose answer is still due.
        if (c.request)
            e.engine.RequestRegisters (40, 42);
        if (c.writeAfterRequest)
            e.engine.SetRegister (41, 0x33);
        e.receive (makeAnswer (40, { 0x01, 0x22, 0x03 }, false));
        EXPECT_EQ (e.engine.GetRegister (41), c.expected41) << c.description;
        // Protection applies to the single written register, not to the whole answer.
        EXPECT_EQ (e.engine.GetRegister (40), 0x01) << c.description << ": the other registers take the answer";
        EXPECT_EQ (e.engine.GetRegister (42), 0x03) << c.description;
    }
}

TEST (CSysExRegistersAnswers, OnlyTheAnswerToTheRequestBeforeAWriteIsHeldBack)
{
    AttachedEngine e;
    // Two requests for the same range are open with the write between them. Answers are matched to
    // requests in the order sent, so the first is held back at 41 and the second is stored.
    e.engine.RequestRegisters (40, 42);
    e.engine.SetRegister (41, 0x33);
    e.engine.RequestRegisters (40, 42);
    e.receive (makeAnswer (40, { 0x01, 0x22, 0x03 }, false));
    EXPECT_EQ (e.engine.GetRegister (41), 0x33) << "the first answer was read before the write";
    e.receive (makeAnswer (40, { 0x01, 0x44, 0x03 }, false));
    EXPECT_EQ (e.engine.GetRegister (41), 0x44) << "the second was read after it: the device's value now";
}
