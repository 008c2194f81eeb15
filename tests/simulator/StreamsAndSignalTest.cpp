/*
 * Tests what the device sends by itself and the signal levels behind it. The stream tests write
 * the mode register, move a manual clock while pumping, and count the captured blocks by start
 * address. The signal tests set input levels, send mixer writes as a host would, then have the
 * device recompute its meters and read them directly, so they need no clock or stream. Levels are
 * compared in dB, with full scale at 0.
 */
#include "SimTestSupport.h"

#include "simulator/DeviceRegisters.h"
#include "simulator/SignalModel.h"

#include <map>
#include <set>

using namespace tavo::sim;
using simtest::Bytes;
using simtest::wordToDb;

namespace
{
using SimulatedStreams = simtest::DeviceFixture;

std::map<int, int> countByStart (const std::vector<int>& starts)
{
    std::map<int, int> counts;
    for (int s : starts)
        ++counts[s];
    return counts;
}

TEST_F (SimulatedStreams, FollowTheHostModeRegister)
{
    // Each row gives a mode and the number of meter blocks and of blocks per RTA side expected in
    // one second.
    const struct
    {
        int mode, meters, rta;
    } cases[] = { { 0, 0, 0 }, { 1, 30, 0 }, { 6, 30, 0 }, { 10, 30, 30 }, { 3, 0, 0 }, { 0xA5, 0, 0 } };

    for (auto& c : cases)
    {
        out.clear();
        send (encodeShort (0, reg::hostMode, c.mode, false));
        run (1000, 5);
        const auto starts = out.starts();
        // The set is taken from the starts rather than from the counts, because looking up an
        // absent key in the map below adds it with a zero.
        const std::set<int> kinds (starts.begin(), starts.end());
        auto counts = countByStart (starts);
        // The first block goes out at once, then one every 33.3 ms: 30 or 31 in a second.
        EXPECT_NEAR (counts[reg::meters], c.meters, c.meters ? 1 : 0) << "mode " << c.mode;
        EXPECT_NEAR (counts[reg::rtaLeft], c.rta, c.rta ? 1 : 0) << "mode " << c.mode;
        EXPECT_EQ (counts[reg::rtaLeft], counts[reg::rtaRight]) << "mode " << c.mode;
        // Meters add one start address and the RTA two, left and right, so any other message sent
        // in that second makes the set too large.
        EXPECT_EQ (kinds.size(), (size_t) (c.meters ? 1 : 0) + (c.rta ? 2 : 0)) << "mode " << c.mode;
    }
}

TEST_F (SimulatedStreams, BlocksHaveTheirRangesAndTheRateIsAnOption)
{
    device.setStreamRate (10);
    send (encodeShort (0, reg::hostMode, 10, false));
    run (2000, 7);
    auto counts = countByStart (out.starts());
    EXPECT_NEAR (counts[reg::meters], 20, 1);

    for (auto& a : out.answers())
    {
        if (a.first == reg::meters)
            EXPECT_EQ (a.data.size(), 128u);
        else
            EXPECT_EQ (a.data.size(), 60u);
        EXPECT_EQ (a.form, a.first == reg::meters ? Form::shortForm : Form::longForm);
    }

    // A caller that comes late gets one set, not a burst.
    out.clear();
    // Five seconds in one jump is 50 periods at 10 blocks a second, yet a single pump must send
    // just one set.
    clock.advance (5000);
    device.pump();
    EXPECT_EQ (countByStart (out.starts())[reg::meters], 1);
}

TEST_F (SimulatedStreams, ReportClockLockingWhileStreaming)
{
    send (encodeShort (0, reg::hostMode, 1, false));
    send (encodeShort (0, reg::clock, 0x25, false)); // Internal at 88.2 kHz
    run (600, 10);
    std::vector<int> flags;
    for (auto& a : out.answers())
        if (a.first == reg::adapterFlags)
            flags.push_back (a.data[0]);
    // Bits 2 and up hold the locking step while bit 0, the lock, is clear: 4, 8, 12 and 16 arrive
    // in turn, then 1 once locked.
    EXPECT_EQ (flags, (std::vector<int> { 1 << 2, 2 << 2, 3 << 2, 4 << 2, 0x01 }));
}

/** All inputs silent except the ones a test turns up. */
struct SignalFixture : public simtest::DeviceFixture
{
    SignalFixture()
    {
        // Inputs left alone follow a moving programme of their own, which would disturb the exact
        // levels expected below.
        for (int c = 0; c < reg::mixInputs; ++c)
            device.setInputLevel (c, -200.0);
    }

    double inputDb (int c)
    {
        // The meter words are recomputed first, so that they reflect the writes just sent although
        // no pump has run.
        device.updateSignals();
        return wordToDb (device.getMeterWord (c));
    }
    double outputDb (int o)
    {
        device.updateSignals();
        return wordToDb (device.getMeterWord (32 + o));
    }
    bool outputOverload (int o)
    {
        device.updateSignals();
        // The top bit marks an overload. wordToDb masks it off, so it has to be tested here.
        return (device.getMeterWord (32 + o) & 0x8000) != 0;
    }
};

using SimulatedSignal = SignalFixture;

TEST_F (SimulatedSignal, OutputMetersFollowTheMixer)
{
    device.setInputLevel (3, -6.0);
    EXPECT_NEAR (inputDb (3), -6.0, 0.01);
    EXPECT_NEAR (outputDb (3), -6.0, 0.01); // routed to its own output at 0 dB
    EXPECT_LT (outputDb (5), -150.0);

    send (encodeLongWrite (reg::mixVolumeAddress (5, 3), 24)); // the user raises input 3 on output 5
    EXPECT_NEAR (outputDb (5), -6.0, 0.01);
    send (encodeLongWrite (reg::mixVolumeAddress (5, 3), 36)); // -6 dB
    EXPECT_NEAR (outputDb (5), -12.0, 0.01);

    device.setInputLevel (4, -12.0);
    send (encodeLongWrite (reg::mixVolumeAddress (5, 4), 24)); // two sources add in power
    // Input 3 arrives at -12 dB through its crosspoint and input 4 at -12 dB by itself: twice
    // 0.0631 in power is 0.1262, or -8.99 dB.
    EXPECT_NEAR (outputDb (5), -8.99, 0.05);

    // One mute register serves several inputs, so the value carries a bit for the input as well:
    // bit 4 for input 4.
    send (encodeLongWrite (reg::mixMuteAddress (5, 4), 1 << 4)); // crosspoint mute of input 4
    EXPECT_NEAR (outputDb (5), -12.0, 0.01);

    send (encodeLongWrite (reg::outVolume + 5, 36)); // output volume -6 dB
    EXPECT_NEAR (outputDb (5), -18.0, 0.01);
    // The dim and mute registers hold one bit per output. Dim takes 20 dB off, from -18 to -38.
    send (encodeLongWrite (reg::outDim, 1 << 5)); // dim
    EXPECT_NEAR (outputDb (5), -38.0, 0.05);
    send (encodeLongWrite (reg::outMute, 1 << 5)); // mute
    EXPECT_LT (outputDb (5), -150.0);
    EXPECT_NEAR (outputDb (3), -6.0, 0.01); // the other outputs are untouched
}

TEST_F (SimulatedSignal, OverloadsSetTheOverloadBit)
{
    device.setInputLevel (0, 1.0);
    device.setInputLevel (1, -6.0);
    device.updateSignals();
    // The level stops at full scale, 0x4000, and the overload bit 0x8000 is added: 0xC000.
    EXPECT_EQ (device.getMeterWord (0), 0xC000);
    EXPECT_EQ (device.getMeterWord (1) & 0x8000, 0);
    EXPECT_FALSE (outputOverload (1));

    // Code 0 lies 24 half-dB steps above 0 dB, so input 1 at -6 dB reaches output 1 at +6 dB, over
    // full scale.
    send (encodeLongWrite (reg::mixVolumeAddress (1, 1), 0)); // +12 dB crosspoint boost
    EXPECT_TRUE (outputOverload (1));
    // Full scale is 16384, so an amplitude of 0.5 gives 8192.
    EXPECT_EQ (SignalModel::meterWord (0.5), 0x2000);
}

TEST_F (SimulatedSignal, RtaFollowsTheSelectedSource)
{
    device.setInputLevel (6, -10.0);
    device.setInputLevel (7, -20.0);
    // Adds up all bands of one side, each stored in two registers with the low byte first; a total
    // of 65535 counts as 0 dB. The floor of 1e-9 keeps the logarithm finite when every band is
    // zero, giving about -138 dB.
    auto bandPower = [&] (int base)
    {
        device.updateSignals();
        double sum = 0;
        for (int b = 0; b < reg::rtaBands; ++b)
            sum += device.getRegister (base + 2 * b) + 256.0 * device.getRegister (base + 2 * b + 1);
        return 10.0 * std::log10 (std::max (sum, 1e-9) / 65535.0);
    };

    // Bit 0x20 selects inputs instead of outputs. The low bits name the left channel, and the
    // right one is its neighbour.
    send (encodeShort (0, reg::rtaSource, 0x20 | 6, false)); // inputs 6 and 7
    EXPECT_NEAR (bandPower (reg::rtaLeft), -10.0, 0.1);
    EXPECT_NEAR (bandPower (reg::rtaRight), -20.0, 0.2);

    send (encodeShort (0, reg::rtaSource, 6, false)); // outputs 6 and 7, fed by those inputs
    EXPECT_NEAR (bandPower (reg::rtaLeft), -10.0, 0.1);
    send (encodeLongWrite (reg::outMute, 1 << 6));
    EXPECT_LT (bandPower (reg::rtaLeft), -80.0);
}

TEST (SimulatedProgramme, InputsMoveOnTheirOwn)
{
    SignalModel model;
    const auto a = model.inputAmplitudes (1000);
    const auto b = model.inputAmplitudes (3000);
    int moved = 0, audible = 0;
    for (size_t c = 0; c < a.size(); ++c)
    {
        moved += std::abs (a[c] - b[c]) > 1e-4 ? 1 : 0;
        audible += a[c] > 0.001 ? 1 : 0;
    }
    EXPECT_EQ (moved, 32);
    EXPECT_EQ (audible, 32);
    // The call for 3000 in between must leave nothing behind: the same time gives exactly the same
    // values.
    EXPECT_EQ (model.inputAmplitudes (1000), a); // a function of time: repeatable
}
} // namespace
