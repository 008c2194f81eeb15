/*
 * Exercises the receiving side of the engine through Service: how bytes from the link are queued,
 * cut into messages and stored, and when the device counts as lost. The fixture joins an engine on
 * an in-memory link with a clock moved by hand, so the silence limit is tested to the millisecond
 * without waiting. Tests feed bytes with receive or call Service directly, then look at the image,
 * the queue and the partial-message state.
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
Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

// Member order matters: the manual clock must exist before the scope that installs it, and both
// before the engine, whose silence is measured from its start at 50000. Destruction runs the other
// way, so the engine goes first.
struct ServiceTest : ::testing::Test
{
    tavo::ManualClock clock { 50000 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    AttachedEngine e;
};
} // namespace

TEST_F (ServiceTest, AMessageSplitAcrossReadsIsStoredWhenItsLastByteArrives)
{
    const auto m = makeAnswer (40, { 9, 8, 7, 6, 5, 4, 3, 2, 1 }, true);
    // Stops one byte short of the end; up to then each call must succeed without reporting a
    // message or touching the image.
    for (size_t i = 0; i + 1 < m.size(); ++i)
    {
        ASSERT_TRUE (e.receive ({ m[i] }));
        EXPECT_FALSE (e.engine.lastPollGotMessage) << "after byte " << i;
    }
    EXPECT_EQ (e.engine.GetRegister (40), 0);

    ASSERT_TRUE (e.receive ({ m.back() }));
    EXPECT_TRUE (e.engine.lastPollGotMessage);
    EXPECT_EQ (e.engine.GetRegister (40), 9);
    EXPECT_EQ (e.engine.GetRegister (48), 1);
}

TEST_F (ServiceTest, SeveralMessagesInOneReadAndOneCutInTwo)
{
    const auto a = makeAnswer (10, { 1 }, false);
    const auto b = makeAnswer (11, { 2 }, false);
    const auto c = makeAnswer (12, { 3 }, false);
    // The cut falls right after F0 00 01 54, so the third answer has begun but shows neither
    // address nor data yet.
    auto stream = concat ({ a, b, Bytes (c.begin(), c.begin() + 4) });

    ASSERT_TRUE (e.receive (stream));
    EXPECT_EQ (e.engine.GetAnswerCount(), 2u);
    EXPECT_TRUE (e.engine.isInMessage());

    ASSERT_TRUE (e.receive (Bytes (c.begin() + 4, c.end())));
    EXPECT_EQ (e.engine.GetRegister (10), 1);
    EXPECT_EQ (e.engine.GetRegister (11), 2);
    EXPECT_EQ (e.engine.GetRegister (12), 3);
    EXPECT_FALSE (e.engine.isInMessage());
    EXPECT_EQ (e.engine.queuedBytes(), 0);
}

TEST_F (ServiceTest, BytesWithoutF0AreDiscardedAndTheNextMessageIsFound)
{
    // An F7 with no F0 before it must neither end a message nor start one.
    ASSERT_TRUE (e.receive ({ 0x12, 0xF7, 0x00, 0x54, 0x7F, 0xF7 }));
    EXPECT_FALSE (e.engine.isInMessage());
    EXPECT_FALSE (e.engine.lastPollGotMessage);

    ASSERT_TRUE (e.receive (concat ({ { 0x33, 0x44 }, makeAnswer (20, { 0x77 }, false) })));
    EXPECT_EQ (e.engine.GetRegister (20), 0x77);
}

TEST_F (ServiceTest, LineNoiseThatWouldFillTheQueueDoesNotDeafenTheDevice)
{
    // Without F0: nothing of it can ever be a message.
    for (int n : { 4000, 4000, 191 })
        ASSERT_TRUE (e.receive (Bytes ((size_t) n, 0x31)));
    ASSERT_TRUE (e.receive (makeAnswer (20, { 0x77 }, false)));
    EXPECT_EQ (e.engine.GetRegister (20), 0x77);

    // An F0 whose F7 never comes: past the longest message it is cut off.
    ASSERT_TRUE (e.receive (concat ({ { 0xF0 }, Bytes (3999, 0x31) })));
    for (int n : { 4000, 190 })
        ASSERT_TRUE (e.receive (Bytes ((size_t) n, 0x31)));
    ASSERT_TRUE (e.receive (makeAnswer (21, { 0x78 }, false)));
    EXPECT_EQ (e.engine.GetRegister (21), 0x78);
}

TEST_F (ServiceTest, AChunkThatDoesNotFitTheQueueIsDroppedWholeAndTheStreamResynchronises)
{
    // 545 answers of 22 bytes: the link hands them out in reads of 4095 bytes; the first two
    // fill the queue to 8190 bytes, so the third read is dropped.
    Bytes stream;
    for (int k = 0; k < 545; ++k)
    {
        // Values run from 1 to 250 and are never 0, so a register that reads 0 below was certainly
        // not stored. The answers lie 9 registers apart and do not overlap.
        const auto m = makeAnswer ((uint16_t) (1000 + 9 * k), Bytes (9, (uint8_t) (1 + k % 250)), true);
        ASSERT_EQ (m.size(), 22u);
        stream.insert (stream.end(), m.begin(), m.end());
    }

    ASSERT_TRUE (e.receive (stream));
    // 372 * 22 = 8184, so the numbers 0 to 371 are complete and 6 bytes of number 372 stay behind
    // as an open message.
    EXPECT_EQ (e.engine.GetAnswerCount(), 372u) << "the answers that lie wholly in the first 8190 bytes";
    EXPECT_EQ (e.engine.GetRegister (1000 + 9 * 371), 1 + 371 % 250);
    EXPECT_EQ (e.engine.GetRegister (1000 + 9 * 373), 0);
    EXPECT_EQ (e.engine.GetRegister (1000 + 9 * 544), 0);

    // The result is left unchecked on purpose: the F7 of this answer closes the cut message, and
    // only the next answer starts clean.
    e.receive (makeAnswer (7000, { 0x61 }, true)); // joins the cut message and is lost with it
    ASSERT_TRUE (e.receive (makeAnswer (7001, { 0x62 }, true)));
    EXPECT_EQ (e.engine.GetRegister (7001), 0x62);
}

TEST_F (ServiceTest, ThreeSecondsWithoutDataLosesTheDevice)
{
    LogCapture log;
    clock.advance (3000);
    EXPECT_TRUE (e.engine.Service()) << "exactly 3000 ms is not yet silence";

    // The limit is strict: 3001 ms is the first value that reports a loss.
    clock.advance (1);
    EXPECT_FALSE (e.engine.Service());
    EXPECT_TRUE (log.contains (">>> Service: No message from device for 3 seconds! <<<"));
    EXPECT_EQ (e.engine.GetLastReceiveTime(), clock.peek()) << "the silence starts anew";

    clock.advance (2999);
    EXPECT_TRUE (e.receive (makeAnswer (3, { 1 }, false)));
    // Now 5999 ms after the loss was reported; the call succeeds only because the answer at 2999
    // ms restarted the count.
    clock.advance (3000);
    EXPECT_TRUE (e.engine.Service()) << "received data restarts the silence";
}

TEST_F (ServiceTest, SilenceInTheMiddleOfAMessageForgetsIt)
{
    const auto m = makeAnswer (40, { 1, 2 }, false);
    ASSERT_TRUE (e.receive (Bytes (m.begin(), m.begin() + 5)));
    clock.advance (3001);
    EXPECT_FALSE (e.engine.Service());
    // Otherwise the first bytes after a reconnection would be appended to the old fragment.
    EXPECT_FALSE (e.engine.isInMessage());
}

TEST_F (ServiceTest, ABrokenConnectionEmptiesTheQueueAndIsReportedWithoutPolling)
{
    const auto m = makeAnswer (40, { 1, 2 }, false);
    ASSERT_TRUE (e.receive (Bytes (m.begin(), m.begin() + 5)));
    // Remembered so that the failing call can be shown to return before it polls.
    const int polls = e.engine.polls;

    e.link.setBroken (true);
    EXPECT_FALSE (e.engine.Service());
    EXPECT_EQ (e.engine.polls, polls);
    EXPECT_EQ (e.engine.queuedBytes(), 0);
    EXPECT_FALSE (e.engine.isInMessage());
}

TEST_F (ServiceTest, AClosedConnectionIsStartedAndPollDecidesTheResult)
{
    // Service opens a closed connection itself and then returns what polling says; if the start
    // fails, it returns false.
    e.link.Stop (0);
    EXPECT_TRUE (e.engine.Service());
    EXPECT_TRUE (e.link.IsOpen (0));

    e.link.Stop (0);
    e.link.setStartFails (true);
    EXPECT_FALSE (e.engine.Service());

    e.link.setStartFails (false);
    const auto m = makeAnswer (40, { 1, 2 }, false);
    ASSERT_TRUE (e.receive (Bytes (m.begin(), m.begin() + 5)));
    e.engine.pollResult = false;
    EXPECT_FALSE (e.engine.Service());
    EXPECT_FALSE (e.engine.isInMessage()) << "a lost device forgets its partial message";

    // An engine that was never attached to a link reports failure as well.
    TestRegisters detached;
    EXPECT_FALSE (detached.Service());
}
