/*
 * Switches on one fault at a time in a simulated converter and checks what reaches the output. A
 * test sets the fault first, then sends requests and lets simulated time pass, because delays,
 * streams and cut-offs run on the fixture's clock. Writing the host mode starts streams, which
 * lets a test tell a fault in answers from one in everything the device sends.
 */
#include "SimTestSupport.h"

#include "simulator/DeviceRegisters.h"

using namespace tavo::sim;
using simtest::Bytes;

namespace
{
using SimulatedFaults = simtest::DeviceFixture;

const Bytes readIdentity = encodeShort (13, 1, 30, false);

TEST_F (SimulatedFaults, SilentSendsNothingAtAllButStillListens)
{
    FaultOptions f;
    f.silent = true;
    device.setFaults (f);
    // Mode 10 would start streams, so the silence is tested on them as well as on answers.
    send (encodeShort (0, reg::hostMode, 10, false));
    send (readIdentity);
    run (500, 10);
    EXPECT_TRUE (out.raw.empty());
    EXPECT_EQ (device.getRegister (reg::hostMode), 10);
    EXPECT_TRUE (device.getWireRecord().contains ("read 1..31"));
}

TEST_F (SimulatedFaults, SilentAfterAWhile)
{
    FaultOptions f;
    f.silentAfterMs = 2000;
    device.setFaults (f);
    send (encodeShort (0, reg::hostMode, 1, false));
    run (1990, 10);
    send (readIdentity);
    EXPECT_FALSE (out.answers().empty());
    // Streams are already in out by now, so only the last message is the answer to the read, which
    // starts at register 1.
    EXPECT_EQ (out.starts().back(), 1);

    out.clear();
    run (20, 10);
    send (readIdentity);
    run (500, 10);
    EXPECT_TRUE (out.raw.empty());
}

TEST_F (SimulatedFaults, GarbageBetweenMessagesNeverStartsOne)
{
    FaultOptions f;
    f.garbageMax = 5;
    f.seed = 7;
    device.setFaults (f);
    for (int i = 0; i < 20; ++i)
        send (readIdentity);

    const auto messages = out.messages();
    ASSERT_EQ (messages.size(), 20u);
    EXPECT_EQ (out.answers().size(), 20u);
    size_t messageBytes = 0;
    for (auto& m : messages)
        messageBytes += m.size();
    // One to five bytes of garbage for each of the 20 messages make 20 to 100 extra bytes. None of
    // them may be F0, which would look like a start.
    EXPECT_GE (out.raw.size(), messageBytes + 20);
    EXPECT_LE (out.raw.size(), messageBytes + 100);
    EXPECT_EQ (std::count (out.raw.begin(), out.raw.end(), (uint8_t) 0xF0), 20);
}

TEST_F (SimulatedFaults, MessagesLeaveInSmallPiecesThatReassemble)
{
    FaultOptions f;
    f.chunkMax = 4;
    f.seed = 3;
    device.setFaults (f);
    send (encodeShort (0, reg::hostMode, 10, false));

    bool sawPartialMessage = false;
    Bytes all;
    int pieces = 0;
    // This replaces the fixture's output, so the bytes gather in all and are put into out.raw
    // later to be split into messages.
    device.setOutput ([&] (const uint8_t* b, int n)
                      {
                          EXPECT_LE (n, 4);
                          all.insert (all.end(), b, b + n);
                          ++pieces;
                      });
    for (int i = 0; i < 300; ++i)
    {
        clock.advance (1);
        device.pump();
        if (! all.empty() && all.back() != sysex::end)
            sawPartialMessage = true;
    }
    EXPECT_TRUE (sawPartialMessage);

    f.chunkMax = 0;
    device.setFaults (f);
    // The clock does not move before this pump, so only held-back bytes are expected, and the
    // callback's limit of four still applies to them.
    device.pump(); // the held-back tail goes out first
    out.raw = all;
    const auto answers = out.answers();
    ASSERT_GE (answers.size(), 27u);
    EXPECT_GT (pieces, (int) answers.size());
    EXPECT_EQ (out.messages().size(), answers.size()); // nothing got lost or mixed up
}

TEST_F (SimulatedFaults, WrongRangeAnswersAnotherRange)
{
    FaultOptions f;
    f.wrongRange = true;
    device.setFaults (f);
    send (readIdentity);
    send (encodeLongRead (1024, 1023));
    send (encodeLongRead (8000, 191));
    const auto answers = out.answers();
    ASSERT_EQ (answers.size(), 3u);
    // The wrong range is normally the one right after the range asked for: 1 + 31 = 32 and 1024 +
    // 1024 = 2048. After the last read there is no room, as 8000 + 192 = 8192 is past the end, so
    // it moves down to 7808.
    EXPECT_EQ (answers[0].first, 32);
    EXPECT_EQ (answers[0].data.size(), 31u);
    EXPECT_EQ (answers[1].first, 2048);
    EXPECT_EQ (answers[2].first, 8000 - 192);
}

TEST_F (SimulatedFaults, DelayedAnswersWaitButStreamsDoNot)
{
    FaultOptions f;
    f.answerDelayMs = 300;
    device.setFaults (f);
    send (readIdentity);
    run (299, 1);
    EXPECT_TRUE (out.raw.empty());
    run (1, 1);
    ASSERT_EQ (out.starts(), (std::vector<int> { 1 }));

    out.clear();
    send (encodeShort (0, reg::hostMode, 1, false));
    send (readIdentity);
    run (100, 10);
    const auto starts = out.starts();
    ASSERT_FALSE (starts.empty());
    // The answer is not due for 300 ms, and the streams must not queue up behind it.
    EXPECT_EQ (starts.front(), reg::meters);
    EXPECT_EQ (std::count (starts.begin(), starts.end(), 1), 0);
}

TEST_F (SimulatedFaults, DropAfterAWhileAsksTheTransportToCut)
{
    FaultOptions f;
    f.dropAfterMs = 1500;
    device.setFaults (f);
    device.connectionOpened();
    send (encodeShort (0, reg::hostMode, 1, false));
    run (1490, 10);
    EXPECT_FALSE (device.takeDropRequest());
    run (10, 10);
    // Taking the request clears it, so the transport is asked to cut only once.
    EXPECT_TRUE (device.takeDropRequest());
    EXPECT_FALSE (device.takeDropRequest());

    device.connectionClosed();
    EXPECT_EQ (device.getRegister (reg::hostMode), 0); // the streams stop with the host gone
    out.clear();
    run (200, 10);
    EXPECT_TRUE (out.raw.empty());
}

TEST (SimulatedFaultOptions, DescribeThemselvesInCommandLineTerms)
{
    FaultOptions f;
    EXPECT_EQ (f.describe(), "none");
    EXPECT_FALSE (f.any());
    f.silentAfterMs = 2500;
    f.chunkMax = 3;
    f.answerDelayMs = 40;
    // Each time comes out in the unit of its option: 2500 ms becomes 2.5 seconds, while the delay
    // stays in milliseconds.
    EXPECT_EQ (f.describe(), "--silent-after 2.5 --chunks 3 --delay 40");
    EXPECT_TRUE (f.any());
}
} // namespace
