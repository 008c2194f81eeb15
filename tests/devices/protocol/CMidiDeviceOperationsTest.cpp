/*
 * Checks the operations of an open CMidiDevice: gains, mutes, volumes, groups, trims, clock and
 * sample rate. Opened presets registers in a simulated device, opens a CMidiDevice against it and
 * clears the wire record. Setters are judged by their return value, the messages the device heard
 * and the host-side register image together; getters by filling the image and reading it back
 * decoded. Devices with the USB card take another path, where a fake driver holds the rate and no
 * register write may go out.
 */
#include "devices/usb/FakeUsbDriver.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterMap.h"
#include "platform/MillisecondClock.h"
#include "platform/Notifier.h"
#include "simulator/InProcessTransport.h"

#include <gtest/gtest.h>

#include <functional>

using tavo::sim::InProcessTransport;
using tavo::sim::SimulatedDevice;

namespace
{
struct Write
{
    int address, value;
};

/** A device of the given identity opened against the simulator; what was heard while opening
    is forgotten. */
struct Opened
{
    explicit Opened (int model, int xbay = 0)
    {
        SimulatedDevice::Options options;
        options.identity.model = model;
        options.identity.xbayKind = xbay;
        sim = std::make_unique<SimulatedDevice> (options);
        // The presets come before Open because opening is what reads registers into the image. In
        // the clock byte the upper hex digit is the rate, 1 for 48 kHz, and the lower one the
        // source, 5 for Internal.
        sim->setRegister (REG_CLOCK, 0x15);       // 48 kHz, Internal
        // The upper digit is line-out and the lower line-in, and changing one must keep the other:
        // from 0x37, line-out 6 gives 0x67 and line-in 5 gives 0x3A.
        sim->setRegister (REG_TRIM, 0x37);        // line-out +18dBu, line-in +24dBu
        // Bits 2 and 3 are set so that the mute rows can show that neighbours are kept: muting
        // output 33 sets bit 1 and gives 0x0E, unmuting output 35 clears bit 3 and gives 0x04.
        sim->setRegister (550, 0x0C);
        // Each input has three bits, input 0 lowest: 3 + 1 * 8 + 2 * 64 + 7 * 512 + 5 * 4096 =
        // 0x5E8B. The low byte goes into the first register, the high byte into the next.
        sim->setRegister (REG_RATE_CODES, 0x8B);  // 0x5E8B: codes 3, 1, 2, 7, 5 for inputs 0..4
        sim->setRegister (REG_RATE_CODES + 1, 0x5E);
        transport = std::make_unique<InProcessTransport> (link, *sim);
        opened = device.Open (&link, 0);
        sim->getWireRecord().clear();
    }

    /** What the device heard since opening, and the summaries the writes should have given. */
    std::string heard() const { return sim->getWireRecord().summaries().joinIntoString ("; ").toStdString(); }
    std::string summariesOf (const std::vector<Write>& writes) const
    {
        juce::StringArray s;
        // Addresses above 255 go out in the long form, which the wire record marks in its summary,
        // so the expected text needs the same mark when the device uses long addressing.
        for (const auto& w : writes)
            s.add ("write " + juce::String (w.address) + " = " + juce::String (w.value) + (w.address > 255 && device.GetLongAddressing() ? " (long)" : ""));
        return s.joinIntoString ("; ").toStdString();
    }

    tavo::ManualClock clock { 1000, 1 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    InMemoryLink link { 1, CMidiInterface::interfaceMidi };
    std::unique_ptr<SimulatedDevice> sim;
    std::unique_ptr<InProcessTransport> transport;
    // Declared after the link, simulator and transport so that it is destroyed before them:
    // closing a Tavo still sends a write.
    CMidiDevice device;
    bool opened = false;
};
} // namespace

TEST (CMidiDeviceOperations, EachOperationWritesItsRegisterOrNothing)
{
    struct Row
    {
        const char* description;
        int model;
        std::function<bool (CMidiDevice&)> operation;
        std::vector<Write> expected;
    };
    // Gains are in tenths of a dB and coded as (120 - gain) / 5: -100 gives 44, 150 is clamped to
    // 120 and gives 0, -960 gives 216. A crosspoint's gain is at 1024 + 32 * output + source. Its
    // mute is at 256 + 4 * output + source / 8, so mute (1, 9) is bit 1 of 261. Output volume uses
    // the same code but stops at 0 dB, so 20 gives 24. Analog levels count upwards instead, from 0
    // for off to 192 for 0 dB.
    const Row rows[] = {
        { "crosspoint gain", 49, [] (CMidiDevice& d) { return d.SetMixGain (2, 3, -100); }, { { 1024 + 64 + 3, 44 } } },
        { "crosspoint gain clamped to +12 dB", 49, [] (CMidiDevice& d) { return d.SetMixGain (31, 31, 150); }, { { 2047, 0 } } },
        { "crosspoint gain of source 32 ignored", 49, [] (CMidiDevice& d) { return d.SetMixGain (0, 32, 0); }, {} },
        { "crosspoint mute", 49, [] (CMidiDevice& d) { return d.SetMixMute (1, 9, true); }, { { 261, 0x02 } } },
        { "crosspoint mute of output 32 ignored", 49, [] (CMidiDevice& d) { return d.SetMixMute (32, 0, true); }, {} },
        { "output volume", 49, [] (CMidiDevice& d) { return d.SetOutputVolume (5, -960); }, { { 517, 216 } } },
        { "output volume of channel 35", 49, [] (CMidiDevice& d) { return d.SetOutputVolume (35, 20); }, { { 557, 24 } } },
        { "output volume of channel 36 ignored", 49, [] (CMidiDevice& d) { return d.SetOutputVolume (36, 0); }, {} },
        { "monitor level", 49, [] (CMidiDevice& d) { return d.SetAnalogVolume (4, -1000); }, { { REG_MONITOR_LEVEL, 0 } } },
        { "phones level", 49, [] (CMidiDevice& d) { return d.SetAnalogVolume (3, 0); }, { { REG_PHONES_LEVEL, 192 } } },
        { "analog level of channel 0 ignored", 49, [] (CMidiDevice& d) { return d.SetAnalogVolume (0, 0); }, {} },
        { "mute of output 33 sets bit 1 of 550 only", 49, [] (CMidiDevice& d) { return d.SetOutputMute (33, true); }, { { 550, 0x0E } } },
        { "unmute of output 35", 49, [] (CMidiDevice& d) { return d.SetOutputMute (35, false); }, { { 550, 0x04 } } },
        { "dim of output 9", 49, [] (CMidiDevice& d) { return d.SetOutputDim (9, true); }, { { 561, 0x02 } } },
        { "group B of pair 3", 49, [] (CMidiDevice& d) { return d.SetOutputGroup (1, 3, true); }, { { 555, 0x08 } } },
        { "group 2 does not exist", 49, [] (CMidiDevice& d) { return d.SetOutputGroup (2, 3, true); }, {} },
        { "line-in trim keeps the line-out nibble", 49, [] (CMidiDevice& d) { return d.SetLineTrim (0, 5); }, { { REG_TRIM, 0x3A } } },
        { "line-out trim keeps the line-in nibble", 49, [] (CMidiDevice& d) { return d.SetLineTrim (1, 6); }, { { REG_TRIM, 0x67 } } },
        { "trim of a non-Tavo is sent unchanged", 38, [] (CMidiDevice& d) { return d.SetLineTrim (0, 5); }, { { REG_TRIM, 0x37 } } },
        { "clock source Word Clock", 49, [] (CMidiDevice& d) { return d.SetClockSource (1); }, { { REG_CLOCK, 0x14 } } },
        { "clock source 5 refused on a Tavo", 49, [] (CMidiDevice& d) { return d.SetClockSource (5); }, {} },
        { "a non-Tavo always takes clock code 7", 38, [] (CMidiDevice& d) { return d.SetClockSource (0); }, { { REG_CLOCK, 0x17 } } },
        { "sample rate 96 kHz", 49, [] (CMidiDevice& d) { return d.SetSampleRate (3); }, { { REG_CLOCK, 0x35 } } },
        { "sample rate index 6 refused", 49, [] (CMidiDevice& d) { return d.SetSampleRate (6); }, {} },
    };

    for (const auto& row : rows)
    {
        // A new device for each row, so that a row starts from the preset registers and does not
        // depend on the rows before it.
        Opened o (row.model);
        ASSERT_TRUE (o.opened) << row.description;
        EXPECT_EQ (row.operation (o.device), ! row.expected.empty()) << row.description << ": done, or refused";
        EXPECT_EQ (o.heard(), o.summariesOf (row.expected)) << row.description;
        for (const auto& w : row.expected)
            EXPECT_EQ (o.device.GetRegister (w.address), w.value) << row.description << ": the image follows";
    }
}

TEST (CMidiDeviceOperations, TheXBayCardCanFixClockAndRate)
{
    Opened o (49, tavo::xbayMadi);
    o.device.SetRegister (REG_XBAY_STATUS, 1); // as if the card had reported it
    o.sim->getWireRecord().clear();
    // With the status set, both setters must refuse and send nothing, while the getters go on
    // decoding the clock byte 0x15 as source 0 and rate index 1.
    EXPECT_FALSE (o.device.SetClockSource (0));
    EXPECT_FALSE (o.device.SetSampleRate (1));
    EXPECT_TRUE (o.heard().empty());
    EXPECT_EQ (o.device.GetClockSource(), 0);
    EXPECT_EQ (o.device.GetSampleRate(), 1);
}

TEST (CMidiDeviceOperations, ClockAndTrimReadBackAsIndices)
{
    Opened converter (49);
    EXPECT_EQ (converter.device.GetClockSource(), 0);
    EXPECT_EQ (converter.device.GetSampleRate(), 1);
    // Line-in digit 7 reads as index 0, so that digit is not the index itself; line-out digit 3
    // does read as 3.
    EXPECT_EQ (converter.device.GetLineTrim (0), 0);
    EXPECT_EQ (converter.device.GetLineTrim (1), 3);
    converter.device.SetRegister (REG_CLOCK, 0x13);
    EXPECT_EQ (converter.device.GetClockSource(), 255) << "code 3 names no source";

    Opened zenith (38);
    EXPECT_EQ (zenith.device.GetClockSource(), 255);
    EXPECT_EQ (zenith.device.GetLineTrim (1), 0);
}

TEST (CMidiDeviceOperations, MeasuredRatesComeFromTheRateCodes)
{
    Opened o (49);
    const uint32_t expected[] = { 96000, 48000, 88200, 0, 192000 }; // XBay's code 7 is no signal
    for (int input = 0; input < 5; ++input)
        EXPECT_EQ (o.device.GetMeasuredRate (input), expected[input]) << "input " << input;
    EXPECT_EQ (o.device.GetMeasuredRate (5), 44100u);
}

TEST (CMidiDeviceOperations, AUsbCardDeviceSetsItsRateThroughTheDriverOnly)
{
    tavo::RecordingNotifier boxes;
    tavo::ScopedNotifier scopedBoxes { boxes };
    FakeUsbDriver driver;
    FakeTusbConfig config;
    // Differs from the 48 kHz in the clock register, so that the rate read back shows which of the
    // two was used.
    config.currentRate = 44100;
    // Must come before Opened, because opening a device with the USB card creates its driver
    // object.
    driver.install (FakeUsbDriver::tavoDriver, config);

    Opened o (49, tavo::xbayUsb);
    ASSERT_TRUE (o.opened);
    ASSERT_NE (o.device.GetUsbDriver(), nullptr);
    ASSERT_TRUE (o.device.GetUsbDriver()->HasOpenDevice());
    EXPECT_EQ (o.device.GetSampleRate(), 0) << "44100 from the driver, though REG_CLOCK says 48 kHz";

    EXPECT_TRUE (o.device.SetSampleRate (3));
    EXPECT_EQ (driver.state().currentRate, 96000u);
    EXPECT_EQ (o.device.GetSampleRate(), 3);
    // Index 3 changes only the upper digit, 0x15 to 0x35, and only in the image.
    EXPECT_EQ (o.device.GetRegister (REG_CLOCK), 0x35) << "the image follows";
    EXPECT_FALSE (o.device.SetSampleRate (6));
    EXPECT_EQ (driver.state().currentRate, 96000u);

    EXPECT_FALSE (o.device.SetClockSource (0)) << "the USB card owns the clock";
    EXPECT_TRUE (o.heard().empty()) << "no register write for a USB-card device";
}

TEST (CMidiDeviceOperations, WithoutADriverAUsbCardDeviceReadsTheRegisterAndSetsNothing)
{
    tavo::RecordingNotifier boxes;
    tavo::ScopedNotifier scopedBoxes { boxes };
    FakeUsbDriver driver; // nothing installed
    Opened o (49, tavo::xbayUsb);
    EXPECT_EQ (o.device.GetSampleRate(), 1);
    // Without an open driver the rate can be read from the register but not set. The call fails
    // and does not fall back to a register write, so the image stays at 0x15.
    EXPECT_FALSE (o.device.SetSampleRate (3));
    EXPECT_EQ (o.device.GetRegister (REG_CLOCK), 0x15);
    EXPECT_TRUE (o.heard().empty());
}

TEST (CMidiDeviceOperations, RoutingReadsDecodeTheImageAndTreatDamagedCodesAsOff)
{
    struct Row
    {
        const char* description;
        int address, value;
        std::function<int (const CMidiDevice&)> read;
        int expected;
    };
    // Gains decode as 120 - 5 * code, limited at both ends: 25 gives -5, 10 would give 70 but
    // reads 0 for an output volume, and 250 would give -1130 but reads -960, which means off.
    // Analog bytes decode as 5 * (byte - 192), so 1 gives -955, and 200 would give 40 but reads 0.
    // A meter is a word at 128 + 2 * channel with the low byte first, so the rows for meter 33 set
    // its high byte at 195.
    const Row rows[] = {
        { "crosspoint gain of +12 dB", 1024 + 64 + 3, 0, [] (const CMidiDevice& d) { return d.GetMixGain (2, 3); }, 120 },
        { "crosspoint gain code 216 is off", 1024 + 64 + 3, 216, [] (const CMidiDevice& d) { return d.GetMixGain (2, 3); }, -960 },
        { "crosspoint gain code 250 is off, not below it", 1024 + 64 + 3, 250, [] (const CMidiDevice& d) { return d.GetMixGain (2, 3); }, -960 },
        { "crosspoint of source 32 is off", 1024, 24, [] (const CMidiDevice& d) { return d.GetMixGain (0, 32); }, -960 },
        { "crosspoint mute bit", 256 + 4 * 2 + 1, 0x02, [] (const CMidiDevice& d) { return (int) d.GetMixMute (2, 9); }, 1 },
        { "output volume boost code reads 0 dB", 512 + 7, 10, [] (const CMidiDevice& d) { return d.GetOutputVolume (7); }, 0 },
        { "output volume code 25", 512 + 7, 25, [] (const CMidiDevice& d) { return d.GetOutputVolume (7); }, -5 },
        { "output volume code 255 is off", 512 + 7, 255, [] (const CMidiDevice& d) { return d.GetOutputVolume (7); }, -960 },
        { "group B master volume at 557", 557, 44, [] (const CMidiDevice& d) { return d.GetOutputVolume (35); }, -100 },
        { "monitor level byte 1", 40, 1, [] (const CMidiDevice& d) { return d.GetAnalogVolume (5); }, -955 },
        { "phones level above 0 dB reads 0 dB", 41, 200, [] (const CMidiDevice& d) { return d.GetAnalogVolume (2); }, 0 },
        { "no analog level on channel 6", 40, 192, [] (const CMidiDevice& d) { return d.GetAnalogVolume (6); }, -960 },
        { "mute of output 33", 550, 0x02, [] (const CMidiDevice& d) { return (int) d.GetOutputMute (33); }, 1 },
        { "dim of output 9", 561, 0x02, [] (const CMidiDevice& d) { return (int) d.GetOutputDim (9); }, 1 },
        { "pair 4 in group B", 555, 0x10, [] (const CMidiDevice& d) { return (int) d.GetOutputGroup (1, 4); }, 1 },
        { "group enables", 551, 0xFF, [] (const CMidiDevice& d) { return d.GetOutputGroupEnables(); }, 3 },
        { "output meters off", 125, 0x80, [] (const CMidiDevice& d) { return (int) d.AreOutputMetersOff(); }, 1 },
        { "meter word 0x4000 is full scale", 128 + 2 * 33 + 1, 0x40, [] (const CMidiDevice& d) { return (int) d.GetMeterLevel (33); }, 0x7FFFF },
        { "meter clip flag", 128 + 2 * 33 + 1, 0x80, [] (const CMidiDevice& d) { return (int) d.IsMeterClipped (33); }, 1 },
    };

    for (const auto& row : rows)
    {
        Opened o (49);
        o.device.SetRegister (row.address, (uint8_t) row.value);
        EXPECT_EQ (row.read (o.device), row.expected) << row.description;
    }

    Opened zenith (38);
    zenith.device.SetRegister (551, 3);
    EXPECT_EQ (zenith.device.GetOutputGroupEnables(), 0) << "groups only on a Tavo of board 4 or later";
}
