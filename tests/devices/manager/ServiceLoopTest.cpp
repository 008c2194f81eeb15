/*
 * Drives the manager through timer ticks and checks how it keeps its active list current: it drops
 * a device that stops answering, rescans when none is left, refreshes the window and closes the
 * devices at the end. Devices are silenced in mid-run through their fault options. Wire records
 * are cleared just before the event of interest, so that only what follows it is compared.
 */
#include "ManagerFixture.h"

#include "support/LogCapture.h"

using simlinks::heard;

namespace
{
tavo::sim::FaultOptions silence()
{
    tavo::sim::FaultOptions faults;
    faults.silent = true;
    return faults;
}
} // namespace

TEST_F (ManagerFixture, WhenTheFirstOfTwoDevicesFailsTheSecondMovesUpAndIsStillServiced)
{
    LogCapture log;
    auto& first = makeDevice();
    auto& second = makeDevice();
    links.pcie = { &first, &second };
    host.mask = 0x02;
    manager->buildDeviceList();
    ASSERT_EQ (active().size(), 2u);

    tick (10);
    first.getWireRecord().clear();
    first.setFaults (silence());
    // Ticks one at a time so that the loop ends on the tick that drops the device. 250 ticks of 16
    // ms are 4 s of manual time, which bounds the loop if the device is never dropped.
    for (int i = 0; i < 250 && active().size() == 2; ++i)
        tick();

    EXPECT_TRUE (log.contains (">>> Service Failed: Removing device [0] from list <<<")) << log.text();
    EXPECT_FALSE (log.contains ("Removing device [1]"));
    ASSERT_EQ (active().size(), 1u);
    // Only the place in the list changes; the connection index is still the device's index on its
    // link.
    EXPECT_EQ (active()[0]->GetConnectionIndex(), 1) << "the second device is index 0 now";
    // Until it is dropped its values are read in the background, which it leaves unanswered.
    juce::StringArray heardBesideReads;
    for (const auto& line : heard (first))
        if (! line.startsWith ("read "))
            heardBesideReads.add (line);
    EXPECT_EQ (heardBesideReads, juce::StringArray ({ "write 27 = 0" })) << "the dropped device was closed, not told goodbye";
    EXPECT_LE (heard (first).size() - heardBesideReads.size(), 4) << "a read a second at most while it is silent, not a queue";

    const auto refreshesBefore = host.refreshes;
    second.setInputLevel (0, -6.0);
    tick (20);
    EXPECT_GT (host.refreshes, refreshesBefore) << "meter data of the remaining device still arrives";
    // Meter 0 is the word at 128 and 129, so equal bytes show that the host-side image follows the
    // device.
    EXPECT_EQ (active()[0]->GetRegister (128), second.getRegister (128));
    EXPECT_EQ (active()[0]->GetRegister (129), second.getRegister (129));
    EXPECT_EQ (links.created, juce::StringArray ({ "pcie" })) << "no rescan while a device is active";
}

// Scans fall on ticks 1, 126, 251 and so on, where (tick - 1) % 125 is 0. The steps 1 + 124 + 1 +
// 125 below therefore end exactly on tick 251, the third scan.
TEST_F (ManagerFixture, WhileNoDeviceIsActiveItRescansEvery125TicksAndRefreshesEveryTick)
{
    host.mask = 0x04;
    const auto scans = [this] { return links.created.size(); };

    tick();
    EXPECT_EQ (scans(), 1) << "the first tick scans at once";
    tick (124);
    EXPECT_EQ (scans(), 1);
    tick();
    EXPECT_EQ (scans(), 2) << "tick 126";
    EXPECT_EQ (host.refreshes, 126);

    // A device that turns up is found by the next scan; then scanning stops.
    auto& device = makeDevice();
    links.midiPorts = { &device };
    tick (125);
    EXPECT_EQ (scans(), 3);
    ASSERT_EQ (active().size(), 1u);
    tick (300);
    EXPECT_EQ (scans(), 3);

    // When it is dropped, scanning resumes on the next tick that fits the rhythm.
    device.setFaults (silence());
    int droppedAt = 0;
    for (int i = 0; i < 250 && droppedAt == 0; ++i)
    {
        tick();
        if (active().empty())
            droppedAt = manager->getTickCount();
    }
    ASSERT_NE (droppedAt, 0);
    // The limit of 200 ticks is longer than one period of 125, so a due scan falls inside it, and
    // a missing one ends the loop instead of hanging the test.
    while (scans() == 3 && manager->getTickCount() < droppedAt + 200)
        tick();
    EXPECT_EQ (scans(), 4);
    EXPECT_EQ ((manager->getTickCount() - 1) % 125, 0) << "tick " << manager->getTickCount();
    EXPECT_LE (manager->getTickCount() - droppedAt, 125);
}

TEST_F (ManagerFixture, NothingIsRefreshedWhileTheWindowIsMinimised)
{
    host.mask = 0x04;
    host.minimised = true;
    tick (10);
    EXPECT_EQ (host.refreshes, 0) << "no device";

    auto& device = makeDevice();
    links.midiPorts = { &device };
    manager->buildDeviceList();
    ASSERT_EQ (active().size(), 1u);
    tick (30);
    EXPECT_EQ (host.refreshes, 0) << "meter data arrives, but the window is minimised";

    host.minimised = false;
    tick (30);
    EXPECT_GT (host.refreshes, 5);

    DeviceManager::onDeviceRegistersChanged (nullptr, nullptr); // no window: nothing to refresh
}

TEST_F (ManagerFixture, TeardownSaysGoodbyeToEachActiveDeviceAndThenClosesIt)
{
    auto& tavo1 = makeDevice();
    auto& zenith = makeDevice (identity (38, 4, 7));
    auto& tavo2 = makeDevice();
    links.pcie = { &tavo1, &zenith, &tavo2 };
    host.mask = 0x02;
    manager->buildDeviceList();
    // Three devices are connected, but the Zenith is not a converter and does not become active.
    ASSERT_EQ (active().size(), 2u);
    tick (5);
    for (auto& d : simulated)
        d->getWireRecord().clear();

    // The simulated devices belong to the fixture and not to the manager, so their wire records
    // can still be read after this.
    manager.reset();

    for (auto* d : { &tavo1, &tavo2 })
        EXPECT_EQ (heard (*d), juce::StringArray ({ "command 2", "write 27 = 0" }));
    EXPECT_TRUE (heard (zenith).isEmpty()) << "a device that was never active is only closed";
    EXPECT_FALSE (tavo1.isConnected());
    EXPECT_FALSE (zenith.isConnected());
}
