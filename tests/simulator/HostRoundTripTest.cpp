// The application's device object against the simulated converter, through the in-memory link:
// two codecs written apart must agree on every message they exchange.
#include "SimTestSupport.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "simulator/DeviceRegisters.h"
#include "simulator/InProcessTransport.h"

using namespace tavo::sim;

namespace
{
// The members rely on declaration order: the manual clock is installed before the link, device and
// transport are built, and the host, declared last, is destroyed first, while the link it opened
// still exists.
struct HostAndSimulator : public ::testing::Test
{
    tavo::ManualClock clock { 20000 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    InMemoryLink link;
    SimulatedDevice device;
    InProcessTransport transport { link, device };
    CMidiDevice host;

    /** Moves time on for both sides, as the application's timer would. */
    void run (juce::uint32 ms, juce::uint32 step = 16)
    {
        // Time moves in whole steps, so a duration that is no multiple rounds up: run (200) makes
        // 13 steps of 16 ms, 208 ms in all.
        for (juce::uint32 t = 0; t < ms; t += step)
        {
            clock.advance (step);
            // The device is pumped before the host is serviced, so what it sends at this instant
            // can be read in the same step.
            transport.pump();
            // A failed ASSERT here leaves only this helper; the test that called it records the
            // failure and goes on.
            ASSERT_TRUE (host.Service());
        }
    }
};

TEST_F (HostAndSimulator, TheHostOpensTheDeviceAndReadsItsIdentityAndMixer)
{
    ASSERT_TRUE (host.Open (&link, 0));
    EXPECT_EQ (host.GetModel(), 49);
    EXPECT_EQ (host.GetBoardRevision(), 4);
    EXPECT_EQ (host.GetFirmwareMajor(), 7);
    EXPECT_EQ (host.GetFirmwareMinor(), 4);
    EXPECT_TRUE (host.GetLongAddressing());
    EXPECT_EQ (tavo::serialText (host.GetSerial()), "3122070123");
    const auto date = tavo::decodeDateCode (host.GetFirmwareDate());
    EXPECT_EQ (date.year, 2024);
    EXPECT_EQ (date.month, 3);
    EXPECT_EQ (date.day, 18);
    EXPECT_EQ (host.GetRegister (reg::mixVolumeAddress (7, 7)), reg::levelCodeZeroDb);
    EXPECT_EQ (host.GetRegister (reg::outVolume + 3), reg::levelCodeZeroDb);
    // The whole exchange is compared as one string, so an extra, missing or reordered message in
    // the opening sequence fails the test.
    EXPECT_EQ (device.getWireRecord().summaries().joinIntoString ("|"),
               "read 1..31|write 27 = 0|read 32..127|read 256..511 (long)|read 512..575 (long)|read 1024..2047 (long)");
}

TEST_F (HostAndSimulator, MetersReachTheImageAndFollowTheHostsFader)
{
    ASSERT_TRUE (host.Open (&link, 0));
    for (int c = 0; c < 32; ++c)
        device.setInputLevel (c, c == 3 ? -6.0 : -200.0);

    int changes = 0;
    // The lambda captures nothing so that it can serve as a plain function pointer; the counter
    // travels through the void pointer instead.
    host.SetChangeCallback (128, 640, [] (void* count, void*) { ++*static_cast<int*> (count); }, &changes, nullptr);
    ASSERT_TRUE (host.SetRegister (reg::hostMode, 10));
    run (200);
    EXPECT_GT (changes, 5);

    // A meter word spans two registers, low byte first: output 3 is read from outputMeters + 6 and
    // + 7.
    auto outputWord = [&] (int o) { return host.GetRegister (reg::outputMeters + 2 * o) | (host.GetRegister (reg::outputMeters + 2 * o + 1) << 8); };
    EXPECT_NEAR (simtest::wordToDb ((uint16_t) outputWord (3)), -6.0, 0.01);
    EXPECT_EQ (outputWord (9), 0);

    // The gain is in tenths of a dB, and the register counts half-dB steps downwards from 24 at 0
    // dB: -60 is -6 dB, 12 steps, hence 36 below.
    ASSERT_TRUE (host.SetMixGain (9, 3, -60)); // input 3 at -6 dB on output 9
    run (100);
    EXPECT_EQ (device.getRegister (reg::mixVolumeAddress (9, 3)), 36);
    EXPECT_NEAR (simtest::wordToDb ((uint16_t) outputWord (9)), -12.0, 0.01);
}

TEST_F (HostAndSimulator, DeviceCommandsPassTheCheck)
{
    ASSERT_TRUE (host.Open (&link, 0));
    ASSERT_TRUE (host.SetMixGain (2, 5, 0));
    EXPECT_EQ (device.getRegister (reg::mixVolumeAddress (2, 5)), 24);

    // Command 1 must turn off the crosspoint that was just opened at 0 dB, so a command that is
    // ignored leaves 24 there and fails.
    ASSERT_TRUE (host.SendDeviceCommand (1));
    EXPECT_EQ (device.getRegister (reg::mixVolumeAddress (2, 5)), reg::levelCodeOff);
    ASSERT_TRUE (host.SendDeviceCommand (2));
    EXPECT_EQ (device.getRegister (reg::hostMode), reg::hostModeGone);
    EXPECT_FALSE (device.getWireRecord().summaries().joinIntoString ("|").contains ("rejected"));
}

TEST_F (HostAndSimulator, ClockChangesLockInStepsOnTheHostsScreen)
{
    ASSERT_TRUE (host.Open (&link, 0));
    ASSERT_TRUE (host.SetRegister (reg::hostMode, 6));
    ASSERT_TRUE (host.SetSampleRate (3)); // 96 kHz
    EXPECT_EQ (host.GetRegister (reg::adapterFlags) & 1, 1); // the image has not heard yet
    run (50);
    EXPECT_EQ (host.GetRegister (reg::adapterFlags) & 1, 0);
    run (500);
    // The whole register is compared, not just bit 0: the locking step held in the bits above must
    // be back to zero as well.
    EXPECT_EQ (host.GetRegister (reg::adapterFlags), 1);
    EXPECT_EQ (host.GetMeasuredRate (0), 96000u);
}

TEST (HostAndSimulatedZenith, VariantNinetySixIsAZenithN)
{
    tavo::ManualClock clock { 20000 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    InMemoryLink link;
    SimulatedDevice::Options options;
    // Model 38 alone would not give the expected number: with variant 96 set, the host must report
    // the variant as its model.
    options.identity.model = 38;
    options.identity.variant = 96;
    options.identity.firmwareMajor = 5;
    SimulatedDevice device (options);
    InProcessTransport transport (link, device);
    CMidiDevice host;
    ASSERT_TRUE (host.Open (&link, 0));
    EXPECT_EQ (host.GetModel(), 96);
    EXPECT_TRUE (host.GetDisplayName().startsWith ("Zenith(n)"));
}
} // namespace
