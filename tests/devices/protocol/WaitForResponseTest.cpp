/*
 * Drives the engine's blocking register read, WaitForResponse, against a device played by the
 * fixture. A request the engine sends reaches the link's write callback, where it is decoded and,
 * while answering is on, answered on the same link from inside that callback. Tests steer this
 * through beforeAnswer, answering and onPoll, and judge it by the result, the number of requests
 * and the stored registers.
 */
#include "TestRegisters.h"
#include "platform/MillisecondClock.h"
#include "support/LogCapture.h"
#include "support/SysExAnswers.h"

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;
using tavo::testing::makeAnswer;

namespace
{
struct ReadRequest
{
    // count is the last register minus the first: a read of 0 to 31 carries 31 and is answered
    // with 32 bytes.
    uint16_t address, count;
    bool longForm;
};

/** Decodes a read request the way the device firmware does. */
bool decodeReadRequest (const Bytes& m, ReadRequest& r)
{
    // The length is needed to tell the forms apart, since 0x6F shifted right by 3 is 13 as well.
    if (m.size() == 8 && (m[4] >> 3) == 13)
    {
        // The address has 8 bits plus a flag worth 256. Bytes 6A 60 13 give 2 * 32 + 24 + 256 =
        // 344 and a count of 0 * 64 + 9 = 9.
        r = { (uint16_t) ((m[4] & 7) * 32 + (m[5] >> 2) + (m[6] & 1) * 256), (uint16_t) ((m[5] & 3) * 64 + (m[6] >> 1)), false };
        return true;
    }
    if (m.size() == 11 && m[4] == 0x6F)
    {
        // Address and count have 16 bits each. They share byte 7: its top two bits end the
        // address, its lower five start the count.
        r = { (uint16_t) ((m[5] << 9) | (m[6] << 2) | (m[7] >> 5)), (uint16_t) (((m[7] & 0x1F) << 11) | (m[8] << 4) | (m[9] >> 3)), true };
        return true;
    }
    return false;
}

struct WaitTest : ::testing::Test
{
    WaitTest()
    {
        e.onWrite = [this] (const Bytes& m)
        {
            ReadRequest r;
            if (! decodeReadRequest (m, r))
                return;
            ++requests;
            // The hook runs before answering is tested, so it can decide about this very request
            // and put other messages ahead of the answer.
            if (beforeAnswer)
                beforeAnswer (requests);
            if (answering)
                e.link.deliver (0, makeAnswer (r.address, Bytes ((size_t) r.count + 1, 0x5C), r.longForm));
        };
    }

    // Every reading of the clock moves it on, so the busy waits come to an end without sleeping.
    tavo::ManualClock clock { 1000, 1 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    AttachedEngine e;
    int requests = 0;
    bool answering = true;
    std::function<void (int)> beforeAnswer;
};
} // namespace

TEST_F (WaitTest, ReturnsOnceTheAnswerForTheFirstRegisterIsStored)
{
    EXPECT_TRUE (e.engine.WaitForResponse (0, 31));
    EXPECT_EQ (requests, 1);
    EXPECT_EQ (e.engine.GetRegister (31), 0x5C);

    e.engine.SetLongAddressing (true);
    EXPECT_TRUE (e.engine.WaitForResponse (1024, 2047));
    EXPECT_EQ (e.written.back().size(), 11u) << "long read";
    EXPECT_EQ (e.engine.GetRegister (2047), 0x5C);
    EXPECT_FALSE (e.engine.IsWaiting());
}

TEST_F (WaitTest, AnAnswerForAnotherRangeStartsTheNextAttempt)
{
    // Requests 1 and 2 get just a meter message. Request 3 gets one too, with the real answer
    // right behind it, and that still completes the wait without a fourth request.
    beforeAnswer = [this] (int request)
    {
        e.link.deliver (0, tavo::testing::makeMeterAnswer (1));
        answering = request >= 3;
    };
    EXPECT_TRUE (e.engine.WaitForResponse (40, 49));
    EXPECT_EQ (requests, 3);
}

TEST_F (WaitTest, AShortFormReadAt512OrAboveGetsAnotherStartAddressAndFailsAfterSixAttempts)
{
    LogCapture log;
    // Answers do arrive, but for 344, so the wait runs out of attempts and not of time.
    EXPECT_FALSE (e.engine.WaitForResponse (600, 609));
    EXPECT_EQ (requests, 6);
    EXPECT_EQ (e.engine.GetLastAnswerAddress(), 344) << "600 travels as 88 plus the 256 flag";
    EXPECT_EQ (e.written.back(), (Bytes { 0xF0, 0x00, 0x01, 0x54, 0x6A, 0x60, 0x13, 0xF7 }));
    EXPECT_FALSE (log.contains ("TIMEOUT"));
    EXPECT_FALSE (e.engine.IsWaiting());
}

TEST_F (WaitTest, ASilentDeviceTimesOutAfter500MsWithoutFurtherAttempts)
{
    LogCapture log;
    answering = false;
    e.engine.SetRegister (3, 0x42);
    const auto start = clock.peek();

    EXPECT_FALSE (e.engine.WaitForResponse (0, 10));
    EXPECT_EQ (requests, 1);
    EXPECT_TRUE (log.contains ("CSysExRegisters::WaitForResponse TIMEOUT"));
    EXPECT_EQ (e.engine.GetRegister (3), 0x42);
    EXPECT_GT (clock.peek() - start, 500u);
    EXPECT_LT (clock.peek() - start, 600u);
    EXPECT_FALSE (e.engine.IsWaiting());
}

TEST_F (WaitTest, AWaitStartedDuringAWaitReturnsAtOnceWithoutSending)
{
    int nestedResults = 0, nestedCalls = 0;
    size_t writtenBefore = 0;
    // The hook runs inside the outer wait, so the inner call meets a wait already in progress.
    e.engine.onPoll = [&]
    {
        writtenBefore = e.written.size();
        ++nestedCalls;
        nestedResults += e.engine.WaitForResponse (100, 110) ? 1 : 0;
        EXPECT_EQ (e.written.size(), writtenBefore);
    };

    EXPECT_TRUE (e.engine.WaitForResponse (0, 10));
    EXPECT_GT (nestedCalls, 0);
    EXPECT_EQ (nestedResults, 0);
    EXPECT_EQ (requests, 1);

    e.engine.onPoll = nullptr;
    EXPECT_TRUE (e.engine.WaitForResponse (100, 110)) << "the flag is cleared afterwards";
}

TEST_F (WaitTest, ARequestThatCannotBeSentFailsAtOnce)
{
    e.link.setWriteFails (true);
    EXPECT_FALSE (e.engine.WaitForResponse (0, 10));
    EXPECT_FALSE (e.engine.IsWaiting());

    TestRegisters detached;
    EXPECT_FALSE (detached.WaitForResponse (0, 10));
}
