#include "devices/manager/CMidiConnections.h"
#include "simulator/TcpRedirectorRole.h"
#include "support/FakeApplicationState.h"
#include "support/LogCapture.h"
#include "window/MainAppWindow.h"

#include <gtest/gtest.h>

namespace
{
/** Notes the longest time the message thread gave it no turn: a 5 ms timer whose late calls
    measure how long something else held the thread. */
struct BlockProbe : private juce::Timer
{
    BlockProbe() { startTimer (intervalMs); }
    ~BlockProbe() override { stopTimer(); }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (last > 0.0)
            longest = juce::jmax (longest, now - last - intervalMs);
        last = now;
    }

    static constexpr int intervalMs = 5;
    double last = 0.0, longest = 0.0;
};
} // namespace

// The application's own TCP/IP link to a redirector on loopback that connects back but never
// answers: every scan finds the connection and waits for the device in vain.
TEST (SilentDevice, ScansForItNeverHoldTheMessageThreadLongerThanOneWaitForAnAnswer)
{
    tavo::sim::SimulatedDevice::Options options;
    options.faults.silent = true;
    tavo::sim::SimulatedDevice device (options);
    tavo::sim::TcpRedirectorRole redirector (device, {});
    ASSERT_TRUE (redirector.start());

    LogCapture log;
    FakeApplicationState app;
    app.validConnections = CMidiConnections::tcpipBit;
    app.tcpipAddress = "127.0.0.1";
    auto window = std::make_unique<MainAppWindow> (app, "Tavo Remote"); // the system's links

    // Long enough for the timer's first scan and two more, 2 s apart.
    BlockProbe probe;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5000);
    const double longest = probe.longest;
    window.reset();

    EXPECT_GE (redirector.getConnectionCount(), 3) << "each scan reached the device";
    std::cout << "longest block of the message thread: " << juce::roundToInt (longest) << " ms" << std::endl;
    RecordProperty ("longest_block_ms", juce::roundToInt (longest));
    // One wait for an answer is 500 ms; the rest allows for a loaded machine. Two waits in one
    // tick would be 1000 ms.
    EXPECT_LE (longest, 500.0 + 250.0);
}

// The application's own TCP/IP link to an address where nothing answers its beacons: each scan's
// half-second connection attempt runs beside the message thread, which stays free for the user.
TEST (SilentDevice, ScansWhereNothingAnswersLeaveTheMessageThreadFree)
{
    juce::DatagramSocket beacons; // hears the attempts, answers none
    ASSERT_TRUE (beacons.bindToPort (5645, "127.0.0.1"));
    LogCapture log;
    FakeApplicationState app;
    app.validConnections = CMidiConnections::tcpipBit;
    app.tcpipAddress = "127.0.0.1";
    auto window = std::make_unique<MainAppWindow> (app, "Tavo Remote"); // the system's links

    // The first tick's scan and one more, 2 s later.
    BlockProbe probe;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
    const double longest = probe.longest;
    window.reset();

    EXPECT_FALSE (log.contains ("Found nDevice"));
    int heard = 0;
    char bytes[16];
    while (beacons.waitUntilReady (true, 0) > 0 && beacons.read (bytes, (int) sizeof (bytes), false) > 0)
        ++heard;
    EXPECT_GE (heard, 2 * 3) << "the scans' attempts sent their beacons, every 64 ms";
    std::cout << "longest block of the message thread: " << juce::roundToInt (longest) << " ms" << std::endl;
    RecordProperty ("longest_block_ms", juce::roundToInt (longest));
    // An attempt held it for 500 ms when it ran on the message thread; the rest allows for a
    // loaded machine.
    EXPECT_LE (longest, 200.0);
}
