/*
 * Drives simulated devices through an in-memory link with raw encoded messages, without the
 * application's device object. LinkHost writes a message and later drains the link into a Capture,
 * which cuts the bytes into messages and decodes them for the checks. Answers arrive within the
 * host's own write, while streamed blocks need time to pass and the transport to be pumped, by the
 * test's loop or by the transport's thread. Each connection is started on the link before the host
 * uses it.
 */
#include "SimTestSupport.h"

#include "simulator/DeviceRegisters.h"
#include "simulator/InProcessTransport.h"

using namespace tavo::sim;
using simtest::Bytes;

namespace
{
/** The host's side of an InMemoryLink: writes messages and reads what arrived. */
struct LinkHost
{
    InMemoryLink& link;
    uint16_t index = 0;

    bool write (const Bytes& m) { return link.Write (index, m.data(), (int) m.size()); }

    /** Reads everything pending; false when the link reports the connection broken. */
    bool read (simtest::Capture& into)
    {
        uint8_t buffer[4096];
        // The loop drains the link in pieces of up to 4096 bytes and appends them, so bytes
        // collected before a break stay in the capture.
        for (;;)
        {
            int n = 0;
            if (! link.Read (index, buffer, (int) sizeof (buffer), n))
                return false;
            // Success with zero bytes means nothing is pending now; only a false return from the
            // link means a broken connection.
            if (n == 0)
                return true;
            into.raw.insert (into.raw.end(), buffer, buffer + n);
        }
    }
};

struct InProcessFixture : public ::testing::Test
{
    tavo::ManualClock clock { 5000 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    InMemoryLink link;
    SimulatedDevice device;
    InProcessTransport transport { link, device };
    LinkHost host { link };
    simtest::Capture received;

    // The link starts in the constructor's body, when the transport is already attached to it and
    // to the device.
    InProcessFixture() { link.Start (0); }

    void run (juce::uint32 ms, juce::uint32 step = 10)
    {
        for (juce::uint32 t = 0; t < ms; t += step)
        {
            clock.advance (step);
            transport.pump();
        }
    }
};

using InProcessSimulator = InProcessFixture;

TEST_F (InProcessSimulator, AnswersDuringTheHostsWrite)
{
    // The last number is one less than the count of registers: 30 asks for 31 of them, 1 to 31.
    // Nothing is pumped before the read, so the answer can only come from the write.
    ASSERT_TRUE (host.write (encodeShort (13, 1, 30, false)));
    ASSERT_TRUE (host.read (received));
    ASSERT_EQ (received.answers().size(), 1u);
    EXPECT_EQ (received.answers()[0].data[0], 49);
    EXPECT_TRUE (device.getWireRecord().contains ("read 1..31"));
}

TEST_F (InProcessSimulator, StreamsMoveWithThePump)
{
    host.write (encodeShort (0, reg::hostMode, 10, false));
    host.read (received);
    // Selecting a streaming mode sends nothing by itself; the first block waits for a pump.
    EXPECT_TRUE (received.raw.empty());

    run (500);
    host.read (received);
    const auto starts = received.starts();
    // One block every 33.3 ms makes 15 in 500 ms, with one either way for where the first and last
    // fall.
    EXPECT_NEAR (std::count (starts.begin(), starts.end(), reg::meters), 15, 1);
    EXPECT_NEAR (std::count (starts.begin(), starts.end(), reg::rtaLeft), 15, 1);
}

TEST_F (InProcessSimulator, DropBreaksTheLinkUntilTheHostStartsAgain)
{
    FaultOptions f;
    f.dropAfterMs = 1000;
    device.setFaults (f);
    device.connectionOpened(); // count the second from now
    host.write (encodeShort (0, reg::hostMode, 1, false));
    // After 990 ms the drop is still 10 ms away; the next 20 ms carry the clock past it.
    run (990);
    EXPECT_TRUE (host.read (received));
    EXPECT_FALSE (transport.isDropped());

    run (20);
    EXPECT_TRUE (transport.isDropped());
    EXPECT_FALSE (host.read (received));
    host.write (encodeShort (0, 40, 7, false));
    EXPECT_NE (device.getRegister (40), 7); // nothing crosses a dropped connection

    // The host gives up on the device, stops the connection and starts it again.
    link.Stop (0);
    link.Start (0);
    // Meter blocks captured before the drop are discarded, so the list of starts below holds only
    // the answer from the new connection.
    received.clear();
    host.write (encodeShort (13, 1, 30, false));
    EXPECT_TRUE (host.read (received));
    EXPECT_EQ (received.starts(), (std::vector<int> { 1 }));
    EXPECT_FALSE (transport.isDropped());
}

TEST (InProcessSimulators, ServeOneDevicePerConnection)
{
    tavo::ManualClock clock { 5000 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    InMemoryLink link (2);
    SimulatedDevice::Options zenith;
    zenith.identity.model = 39;
    SimulatedDevice first, second (zenith);
    // A device's place in the list is its connection index; the differing models show which one
    // answered.
    InProcessTransport transport (link, { &first, &second });
    link.Start (0);
    link.Start (1);

    simtest::Capture a, b;
    LinkHost hostA { link, 0 }, hostB { link, 1 };
    hostA.write (encodeShort (13, 1, 0, false));
    hostB.write (encodeShort (13, 1, 0, false));
    hostA.read (a);
    hostB.read (b);
    ASSERT_EQ (a.answers().size(), 1u);
    ASSERT_EQ (b.answers().size(), 1u);
    EXPECT_EQ (a.answers()[0].data[0], 49);
    EXPECT_EQ (b.answers()[0].data[0], 39);
}

TEST (InProcessSimulatorThread, StreamsOnItsOwn)
{
    // No manual clock is installed here: the transport's thread has to see real time pass for the
    // stream to move.
    InMemoryLink link;
    SimulatedDevice device;
    InProcessTransport transport (link, device);
    link.Start (0);
    LinkHost host { link };
    host.write (encodeShort (0, reg::hostMode, 1, false));
    transport.startThread (2);

    simtest::Capture received;
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (received.answers().size() < 3 && juce::Time::getMillisecondCounter() < deadline)
    {
        host.read (received);
        juce::Thread::sleep (5);
    }
    // The thread is stopped before the assertions, since a failing ASSERT returns at once and
    // destroys the objects it works on.
    transport.stopThread();
    ASSERT_GE (received.answers().size(), 3u);
    EXPECT_EQ (received.answers()[0].first, reg::meters);
}
} // namespace
