#include "MidiTestDevice.h"
#include "devices/links/midi/CMidiPort.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace miditest;

namespace
{
// A block of 64 level registers (128..191) in the short form, with a sequence number in the
// first two data bytes and a filler derived from it, so a torn or mixed message shows.
Bytes meterBlock (int sequence)
{
    Bytes block { 0xF0, 0x00, 0x01, 0x54, 0x74, 0x00, 0x7E };
    block.push_back ((uint8_t) ((sequence >> 7) & 0x7F));
    block.push_back ((uint8_t) (sequence & 0x7F));
    while (block.size() < 7 + 74)
        block.push_back ((uint8_t) ((sequence * 3) & 0x7F));
    block.push_back (0xF7);
    return block;
}
} // namespace

TEST (MidiPortThreads, MeterBlocksFromTheInputThreadReachTheMessageThreadWholeAndInOrder)
{
    LogCapture log;
    tavo::VirtualMidiBackend backend;
    const auto in = backend.addInput ("Tavo In");
    const auto out = backend.addOutput ("Tavo Out");
    DeliveryAwareClock clock (backend);
    AnsweringDevice device (backend, out, { in });

    CMidiPort port (backend);
    {
        tavo::ScopedMillisecondClock installed (clock);
        ASSERT_EQ (port.GetNumberOfConnections(), 1);
    }
    ASSERT_TRUE (port.Start (0));

    constexpr int numBlocks = 3000;
    constexpr int allowedInFlight = 100; // well inside the 16384-byte queue
    std::atomic<int> consumed { 0 };
    std::atomic<bool> abandon { false };

    std::thread sender ([&] {
        for (int i = 0; i < numBlocks && ! abandon; ++i)
        {
            while (i - consumed.load() > allowedInFlight && ! abandon)
                std::this_thread::yield();
            backend.sendToInput (in, toMessage (meterBlock (i)));
        }
    });

    Bytes pending;
    uint8_t chunk[4095];
    int expected = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (expected < numBlocks && juce::Time::getMillisecondCounter() < deadline)
    {
        int n = 0;
        ASSERT_TRUE (port.Read (0, chunk, (int) sizeof (chunk), n));
        pending.insert (pending.end(), chunk, chunk + n);

        // Cut the stream into messages as the register layer does.
        for (;;)
        {
            auto end = std::find (pending.begin(), pending.end(), (uint8_t) 0xF7);
            if (end == pending.end())
                break;
            const Bytes message (pending.begin(), end + 1);
            pending.erase (pending.begin(), end + 1);
            if (message != meterBlock (expected))
            {
                abandon = true;
                sender.join();
                FAIL() << "block " << expected << " arrived torn or out of order";
            }
            consumed = ++expected;
        }
        if (n == 0)
            std::this_thread::yield();
    }
    abandon = true;
    sender.join();
    EXPECT_EQ (expected, numBlocks);

    // Closing while blocks still arrive: the callback never touches a freed queue.
    std::thread late ([&] {
        for (int i = 0; i < 200; ++i)
            backend.sendToInput (in, toMessage (meterBlock (i)));
    });
    EXPECT_TRUE (port.Stop (0));
    late.join();
    ASSERT_TRUE (backend.waitUntilIdle (10000));
}
