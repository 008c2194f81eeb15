/*
 * Tests how register writes are grouped into transactions and announced once, when the outermost
 * scope closes. Values are written by reference through the device object while TransactionLog
 * collects what is announced. The tests then compare the announced changes with the values written
 * and with what the simulated converter heard. Scopes end in their destructors, so the inner
 * braces in the tests decide when an announcement is due.
 */
#include "devices/protocol/ChannelNames.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/values/DeviceValues.h"

#include "OpenedDevice.h"

#include <gtest/gtest.h>

using namespace tavo::values;

namespace
{
struct TransactionLog : tavo::RegisterListener
{
    // The transaction is copied, so it can be examined after the scope that produced it is gone.
    void transactionEnded (CSysExRegisters&, const tavo::RegisterTransaction& t) override { ended.push_back (t); }
    std::vector<tavo::RegisterTransaction> ended;
};

/** The 28 source strips of the routing page: every channel of every source pair. */
std::vector<int> sourceStripChannels()
{
    std::vector<int> channels;
    // Each pair names its left channel, and the right one is the next number.
    for (const auto& pair : tavo::sourcePairTable)
        channels.insert (channels.end(), { pair.leftChannel, pair.leftChannel + 1 });
    return channels;
}
} // namespace

TEST (Transactions, AFanOutOverEveryStripIsOneTransactionListingEveryCrosspoint)
{
    OpenedDevice d;
    TransactionLog log;
    d.device.AddListener (&log);

    std::vector<ValueRef> moved;
    {
        CSysExRegisters::Transaction gesture (d.device, "Ctrl-drag");
        for (int k : sourceStripChannels())
        {
            // Each strip's own scope joins the gesture, as a helper's would.
            CSysExRegisters::Transaction strip (d.device, "strip");
            const auto ref = mixValue (4, k);
            // All strips go to -12.5 dB, with even channels at pan -40 and odd ones at 40.
            ASSERT_TRUE (write (ref, d.device, { -125, k % 2 == 0 ? -40 : 40 }));
            moved.push_back (ref);
        }
        EXPECT_TRUE (log.ended.empty()) << "nothing ends before the gesture";
    }

    ASSERT_EQ (log.ended.size(), 1u);
    const auto& t = log.ended.front();
    EXPECT_EQ (t.name, "Ctrl-drag");
    EXPECT_EQ (t.changes.size(), 2 * moved.size()) << "both crosspoints of every strip";
    // The 56 register changes fold into 28 values, in the order in which the strips were written.
    EXPECT_EQ (valuesChangedBy (t), moved);
    for (const auto& c : t.changes)
        EXPECT_EQ (c.origin, tavo::ChangeOrigin::write);
    EXPECT_EQ ((int) d.writtenRegisters().size(), 2 * 28);
    d.device.RemoveListener (&log);
}

TEST (Transactions, ARefusedWriteIsInNoTransactionAndAGestureOfNothingIsNotAnnounced)
{
    OpenedDevice d ([] (tavo::sim::SimulatedDevice& s)
                    { s.setRegister (REG_XBAY_STATUS, 1); }); // the card fixes the clock
    TransactionLog log;
    d.device.AddListener (&log);

    {
        CSysExRegisters::Transaction click (d.device, "click");
        EXPECT_FALSE (write (*find ("clock source"), d.device, { 1 }));
    }
    EXPECT_TRUE (log.ended.empty());

    {
        CSysExRegisters::Transaction click (d.device, "click");
        // Three writes leave one change: the sample rate is refused, and the two volume writes
        // merge because they hit the same register.
        EXPECT_FALSE (write (*find ("sample rate"), d.device, { 2 }));
        EXPECT_TRUE (write (*find ("Line Out L volume"), d.device, { -100 }));
        EXPECT_TRUE (write (*find ("Line Out L volume"), d.device, { -200 }));
    }
    ASSERT_EQ (log.ended.size(), 1u);
    ASSERT_EQ (log.ended[0].changes.size(), 1u) << "one register, first value before, last after";
    EXPECT_EQ (log.ended[0].changes[0].address, REG_OUT_VOLUME);
    EXPECT_EQ (log.ended[0].changes[0].after, tavo::outputVolumeCode (-200));
    d.device.RemoveListener (&log);
}

TEST (Transactions, ADryRunReachesTheListenersButNotTheWireAndPutsTheImageBack)
{
    OpenedDevice d;
    TransactionLog log;
    d.device.AddListener (&log);
    const auto before = d.device.GetRegister (REG_OUT_VOLUME);
    {
        // The order of these two matters. The transaction is declared last and so ends first,
        // while the dry run is still active; after that the dry run puts the registers back.
        CSysExRegisters::DryRun dry (d.device);
        CSysExRegisters::Transaction load (d.device, "scene");
        EXPECT_TRUE (write (*find ("Line Out L volume"), d.device, { -100 }));
        // Within the dry run the register image shows the new code, so code reading it there sees
        // its own writes.
        EXPECT_EQ (d.device.GetRegister (REG_OUT_VOLUME), tavo::outputVolumeCode (-100));
    }
    EXPECT_EQ (d.device.GetRegister (REG_OUT_VOLUME), before);
    // The record was emptied after the open, so this holds only if nothing at all has gone out
    // since.
    EXPECT_TRUE (simlinks::heard (*d.sim).isEmpty());
    ASSERT_EQ (log.ended.size(), 1u);
    EXPECT_EQ (log.ended[0].changes[0].origin, tavo::ChangeOrigin::dryRun);
    d.device.RemoveListener (&log);
}
