/*
 * Connects a simulated converter to CMidiPort through virtual MIDI ports and runs a CMidiDevice on
 * top of it. The transport's thread sends meter blocks while the test thread calls Service, which
 * brings them into the device's register image. When the device goes out of scope it signs off and
 * closes the connection, so the port and the simulation must outlive it.
 */
#include "devices/links/midi/CMidiPort.h"
#include "devices/protocol/CMidiDevice.h"
#include "simulator/MidiPortTransport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// The counter is a plain int without a lock, which holds only while the callbacks run on the
// thread that reads it.
void countChange (void* counter, void*)
{
    ++*static_cast<int*> (counter);
}
} // namespace

TEST (MidiPortSimulator, ServicesASimulatedConverterWhileItsMeterBlocksArriveOnTheMidiThread)
{
    LogCapture log;
    tavo::VirtualMidiBackend backend;
    backend.addInput ("Keyboard");
    backend.addOutput ("Keyboard");
    tavo::sim::SimulatedDevice::Options options;
    options.streamRate = 500.0;
    tavo::sim::SimulatedDevice simulated (options);
    tavo::sim::MidiPortTransport transport (backend, simulated, "Tavo USB MIDI");

    CMidiPort port (backend);
    port.SetDeviceName ("Tavo");
    ASSERT_EQ (port.GetNumberOfConnections(), 1);
    EXPECT_EQ (port.getInputIdentifier (0), transport.getInputIdentifier());
    EXPECT_EQ (port.getOutputIdentifier (0), transport.getOutputIdentifier());

    {
        CMidiDevice device;
        ASSERT_TRUE (device.Open (&port, 0));
        EXPECT_EQ (device.GetModel(), 49);
        EXPECT_EQ (device.GetBoardRevision(), 4);
        EXPECT_EQ (device.GetRegister (1024), simulated.getRegister (1024)) << "the mixer block came over long addressing";

        int changes = 0;
        device.SetChangeCallback (128, 640, countChange, &changes, nullptr);
        simulated.setInputLevel (0, -6.0);
        ASSERT_TRUE (device.SetRegister (27, 1)) << "ask for meter blocks";
        transport.startThread (1);

        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (changes < 100 && juce::Time::getMillisecondCounter() < deadline)
        {
            ASSERT_TRUE (device.Service());
            juce::Thread::yield();
        }
        EXPECT_GE (changes, 100);

        // Once the device is quiet, the image holds the last meter block it sent.
        transport.stopThread();
        // The order matters: the stopped transport adds no new blocks, the wait lets those in
        // flight arrive, and one last Service takes them in before the registers are compared.
        ASSERT_TRUE (backend.waitUntilIdle (10000));
        ASSERT_TRUE (device.Service());
        for (int a = 128; a < 256; ++a)
            ASSERT_EQ (device.GetRegister (a), simulated.getRegister (a)) << "register " << a;
        EXPECT_NE (device.GetRegister (128) | device.GetRegister (129), 0) << "input 1 has a level";
    }
    EXPECT_EQ (simulated.getRegister (27), 0) << "the host said goodbye";
    EXPECT_FALSE (port.IsOpen (0));
}
