/*
 * Runs the whole path from CMidiDevice through CMidiHal and the virtual driver to a simulated
 * converter, and back. The hal picks the cards it accepts, the device opens connection 0 on it,
 * and register writes and meter data then travel over the card's MIDI channel. Leaving the inner
 * block tears down device and hal, after which the converter and driver are checked again.
 */
#include "devices/links/pcie/CMidiHal.h"
#include "devices/protocol/CMidiDevice.h"
#include "platform/MillisecondClock.h"
#include "simulator/XkMixerCardChannel.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
void countChange (void* counter, void*)
{
    ++*static_cast<int*> (counter);
}
} // namespace

TEST (MidiHalSimulator, OpensAndServicesAConverterBehindAThunderboltCard)
{
    // Must exist before the hal is built, because the messages checked below are logged by then.
    LogCapture log;
    tavo::ManualClock clock (1000, 1);
    tavo::ScopedMillisecondClock installedClock (clock);

    tavo::sim::SimulatedDevice::Options options;
    options.identity.xbayKind = 20;
    tavo::sim::SimulatedDevice simulated (options);

    tavo::VirtualXkMixer driver;
    // Kind 36 is not in the list given to the hal, so card 0 is passed over and connection 0 means
    // card 2.
    driver.addCard (0, 36);
    driver.addCard (2, 12564, 3, 0);
    driver.setMidiChannel (2, std::make_shared<tavo::sim::XkMixerCardChannel> (simulated));
    // The bytes 04, 02 and 1A (26) correspond to the "4.2 Build 26a" expected in the log.
    driver.setControl (2, 48, 246, 0x04021A01);
    driver.setControl (2, 48, 247, 0x732F);

    {
        CMidiHal hal ({ 49, 12564, 12566 }, driver);
        ASSERT_EQ (hal.GetNumberOfConnections(), 1);
        EXPECT_TRUE (log.contains ("On List: Adding Connection [0] for Card [2] 3114"));
        EXPECT_TRUE (log.contains ("Driver Version: 4.2 Build 26a"));

        CMidiDevice device;
        ASSERT_TRUE (device.Open (&hal, 0));
        EXPECT_TRUE (driver.isMidiOpen (2));
        EXPECT_EQ (device.GetModel(), 49);
        EXPECT_EQ (device.GetXBayKind(), 20);
        EXPECT_EQ (device.GetDisplayName(), "Tavo 2-TB");
        EXPECT_EQ (device.GetRegister (1024), simulated.getRegister (1024));

        // A write reaches the converter; its meter blocks come back through the driver's reads.
        ASSERT_TRUE (device.SetRegister (27, 1));
        EXPECT_EQ (simulated.getRegister (27), 1);
        int changes = 0;
        device.SetChangeCallback (128, 640, countChange, &changes, nullptr);
        // Twenty ticks of 16 ms give at least 320 ms of simulated time without real waiting; at
        // least five change callbacks must come in that span.
        for (int tick = 0; tick < 20; ++tick)
        {
            clock.advance (16);
            ASSERT_TRUE (device.Service());
        }
        EXPECT_GE (changes, 5);
        for (int a = 128; a < 256; ++a)
            ASSERT_EQ (device.GetRegister (a), simulated.getRegister (a)) << "register " << a;
    }
    // Checked after the block because the device and hal must be destroyed first; the register was
    // 1 while they lived.
    EXPECT_EQ (simulated.getRegister (27), 0) << "host mode 0 on the way out";
    EXPECT_FALSE (driver.isMidiOpen (2)) << "the channel was closed";
}
