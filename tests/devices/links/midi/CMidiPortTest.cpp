/*
 * Runs CMidiPort against virtual MIDI ports to check how it finds devices, pairs inputs with
 * outputs and carries bytes. Discovery asks each output it opens for a register of its own, 64
 * plus the output's index, and the register in an answer tells which output belongs to the input
 * that heard it. AnsweringDevice replies from the backend's output handler, and DeliveryAwareClock
 * holds time still until queued messages are delivered. A name filter has to be set before the
 * connections are first counted, because the count needs finished discovery.
 */
#include "MidiTestDevice.h"
#include "devices/links/midi/CMidiPort.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace miditest;

namespace
{
// The clock reads the backend and the installed clock refers to the clock, so the members must
// stay in this order: they are built from top to bottom and destroyed in reverse.
struct MidiPortTest : ::testing::Test
{
    tavo::VirtualMidiBackend backend;
    DeliveryAwareClock clock { backend };
    tavo::ScopedMillisecondClock installedClock { clock };
    LogCapture log;

    // Lists the connections in their own order. The loop asks for the count on every pass, so a
    // discovery that ran again would show up as extra probes.
    std::vector<std::pair<juce::String, juce::String>> pairs (CMidiPort& port)
    {
        std::vector<std::pair<juce::String, juce::String>> result;
        for (uint16_t i = 0; i < port.GetNumberOfConnections(); ++i)
            result.emplace_back (port.getInputIdentifier (i), port.getOutputIdentifier (i));
        return result;
    }
};

using Pairs = std::vector<std::pair<juce::String, juce::String>>;
} // namespace

// With no input to hear an answer, a probe would be pointless: the output stays unopened and the
// device sees no message.
TEST_F (MidiPortTest, WithoutInputPortsFindsNothingAndOpensNoOutput)
{
    const auto out = backend.addOutput ("Tavo Out");
    AnsweringDevice device (backend, out, {});

    CMidiPort port (backend);
    EXPECT_EQ (port.GetNumberOfConnections(), 0);
    EXPECT_EQ (backend.getOpenCount (out), 0);
    EXPECT_TRUE (device.received.empty());
}

// The filter is a case-sensitive substring match, so "Tavo" does not take "tavo lower-case In".
// The busy input passes the filter but fails to open; it is logged and left out, and discovery
// carries on with the other ports.
TEST_F (MidiPortTest, OpensOnlyPortsWhoseNamesContainTheFilterAndSkipsPortsThatFailToOpen)
{
    const auto tavoIn = backend.addInput ("Tavo MIDI In");
    const auto otherIn = backend.addInput ("Keyboard In");
    const auto lowerIn = backend.addInput ("tavo lower-case In");
    const auto busyIn = backend.addInput ("Tavo Busy In");
    const auto tavoOut = backend.addOutput ("Tavo MIDI Out");
    const auto otherOut = backend.addOutput ("Keyboard Out");
    backend.setOpenFails (busyIn, true);
    AnsweringDevice tavo (backend, tavoOut, { tavoIn });
    AnsweringDevice keyboard (backend, otherOut, { otherIn });

    CMidiPort port (backend);
    port.SetDeviceName ("Tavo");
    EXPECT_EQ (pairs (port), (Pairs { { tavoIn, tavoOut } }));

    EXPECT_EQ (backend.getOpenCount (otherIn), 0);
    EXPECT_EQ (backend.getOpenCount (lowerIn), 0);
    EXPECT_EQ (backend.getOpenCount (otherOut), 0);
    EXPECT_TRUE (keyboard.received.empty());
    EXPECT_TRUE (log.contains ("Open MidiIn [Tavo MIDI In]"));
    EXPECT_TRUE (log.contains ("Open MidiOut [Tavo MIDI Out]"));
    EXPECT_TRUE (log.contains ("Open MidiIn [Tavo Busy In] FAILED!"));
    EXPECT_FALSE (log.contains ("Keyboard"));
    EXPECT_TRUE (log.contains ("CMidiPort Found Input [0] Output [0]"));
}

// Output 0 (A) is asked for register 64 and output 1 (B) for 65. Input 0 belongs to B, hears 65
// and so pairs with output 1. Connections follow the order of the inputs, which makes connection 0
// device B and connection 1 device A.
TEST_F (MidiPortTest, PairsTheInputsAndOutputsOfTwoDevicesAndCarriesEachDevicesBytes)
{
    // The inputs are listed in the other order than the outputs.
    const auto inB = backend.addInput ("Tavo B In");
    const auto inA = backend.addInput ("Tavo A In");
    const auto outA = backend.addOutput ("Tavo A Out");
    const auto outB = backend.addOutput ("Tavo B Out");
    AnsweringDevice deviceA (backend, outA, { inA }, [] (int a) { return std::vector<Bytes> { oneRegisterAnswer (a, 0xA0) }; });
    AnsweringDevice deviceB (backend, outB, { inB }, [] (int a) { return std::vector<Bytes> { oneRegisterAnswer (a, 0xB0) }; });

    CMidiPort port (backend);
    ASSERT_EQ (pairs (port), (Pairs { { inB, outB }, { inA, outA } }));
    EXPECT_EQ (deviceA.received, (std::vector<Bytes> { { 0xF0, 0x00, 0x01, 0x54, 0x6A, 0x00, 0x00, 0xF7 } })) << "probe of register 64";
    EXPECT_EQ (deviceB.received, (std::vector<Bytes> { { 0xF0, 0x00, 0x01, 0x54, 0x6A, 0x04, 0x00, 0xF7 } })) << "probe of register 65";
    EXPECT_TRUE (log.contains ("CMidiPort Found Input [0] Output [1]"));
    EXPECT_TRUE (log.contains ("CMidiPort Found Input [1] Output [0]"));
    EXPECT_EQ (port.GetNumberOfConnections(), 2) << "no second discovery";
    EXPECT_EQ (backend.getOpenCount (outA), 1);

    // Connections are closed until started; the name comes from the open output.
    char name[8] = {};
    EXPECT_FALSE (port.IsOpen (0));
    EXPECT_FALSE (port.GetConnectionName (0, name, (int) sizeof (name)));
    EXPECT_TRUE (port.Stop (0)) << "stopping a closed connection";

    ASSERT_TRUE (port.Start (0));
    ASSERT_TRUE (port.Start (1));
    EXPECT_TRUE (port.IsOpen (1));
    // Eight bytes hold seven characters and the terminating zero, so "Tavo A Out" loses its last
    // word.
    ASSERT_TRUE (port.GetConnectionName (1, name, (int) sizeof (name)));
    EXPECT_STREQ (name, "Tavo A ") << "cut to the buffer";

    // Register 100 is 3 * 32 + 4: 0x68 + 3 gives 0x6B, and 4 << 2 gives 0x10.
    const uint8_t readRegister100[] = { 0xF0, 0x00, 0x01, 0x54, 0x6B, 0x10, 0x00, 0xF7 };
    ASSERT_TRUE (port.Write (1, readRegister100, 8));
    // The answer is delivered on the backend's own thread, so an earlier read could find nothing
    // yet.
    ASSERT_TRUE (backend.waitUntilIdle (5000));

    uint8_t buffer[64];
    int n = -1;
    ASSERT_TRUE (port.Read (0, buffer, 64, n));
    EXPECT_EQ (n, 0) << "device B said nothing";
    // The ten-byte answer is taken as 4 and then 6 bytes: what a short read leaves must stay
    // queued.
    ASSERT_TRUE (port.Read (1, buffer, 4, n));
    EXPECT_EQ (n, 4) << "at most the capacity";
    ASSERT_TRUE (port.Read (1, buffer + 4, 60, n));
    EXPECT_EQ (Bytes (buffer, buffer + 4 + n), oneRegisterAnswer (100, 0xA0));

    // Out of range, and after Stop, nothing is touched.
    EXPECT_FALSE (port.IsOpen (2));
    EXPECT_FALSE (port.Start (2));
    EXPECT_FALSE (port.Stop (2));
    EXPECT_FALSE (port.Write (2, readRegister100, 8));
    EXPECT_FALSE (port.Read (2, buffer, 64, n));
    EXPECT_TRUE (port.Stop (1));
    EXPECT_FALSE (port.IsOpen (1));
    EXPECT_FALSE (port.Read (1, buffer, 64, n));
    EXPECT_FALSE (port.Write (1, readRegister100, 8));
}

// Input 1 hears register 64 and pairs with output 0; inputs 0 and 2 hear 65 and share output 1.
// Neither names nor list positions decide the pairing.
TEST_F (MidiPortTest, PairsByTheAddressInTheAnswerSoInputsMayShareAnOutputOrCrossDevices)
{
    const auto in0 = backend.addInput ("Tavo 1 In");
    const auto in1 = backend.addInput ("Tavo 2 In");
    const auto in2 = backend.addInput ("Tavo 3 In");
    const auto out0 = backend.addOutput ("Tavo 1 Out");
    const auto out1 = backend.addOutput ("Tavo 2 Out");
    // Device 1 answers on the input of device 2; device 2 answers on both inputs 1 and 3.
    AnsweringDevice device1 (backend, out0, { in1 });
    AnsweringDevice device2 (backend, out1, { in0, in2 });

    CMidiPort port (backend);
    EXPECT_EQ (pairs (port), (Pairs { { in0, out1 }, { in1, out0 }, { in2, out1 } }));
}

TEST (MidiPortProbe, TakesOnlyWellFormedOneRegisterAnswersForProbedOutputs)
{
    struct Case
    {
        const char* description;
        Bytes answer;
        bool pairs;
    };
    const auto good = oneRegisterAnswer (64, 0);
    auto withByte = [] (Bytes b, size_t i, uint8_t v) { b[i] = v; return b; };

    // With one output, only register 64 is probed. Each rejected answer breaks one rule: the
    // length, the command byte, the manufacturer bytes or the register range. Register 73 would
    // mean output 9, and 63 lies below the first probe.
    const std::vector<Case> cases {
        { "a 10-byte answer for register 64", good, true },
        { "9 bytes", { 0xF0, 0x00, 0x01, 0x54, 0x72, 0x00, 0x00, 0x00, 0xF7 }, false },
        { "11 bytes", { 0xF0, 0x00, 0x01, 0x54, 0x72, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7 }, false },
        { "an answer for register 63", oneRegisterAnswer (63, 0), false },
        { "a read request instead of an answer", withByte (good, 4, 0x6A), false },
        { "another manufacturer", withByte (good, 3, 0x55), false },
        { "an answer for an output that was never probed", oneRegisterAnswer (64 + 9, 0), false },
    };

    for (const auto& c : cases)
    {
        LogCapture log;
        tavo::VirtualMidiBackend ports;
        DeliveryAwareClock portClock (ports);
        tavo::ScopedMillisecondClock installed (portClock);
        const auto in = ports.addInput ("Tavo In");
        const auto out = ports.addOutput ("Tavo Out");
        // The builder ignores the requested address, so the case's bytes reach the input
        // unchanged.
        AnsweringDevice device (ports, out, { in }, [&] (int) { return std::vector<Bytes> { c.answer }; });

        CMidiPort port (ports);
        EXPECT_EQ (port.GetNumberOfConnections(), c.pairs ? 1 : 0) << c.description;
    }
}
