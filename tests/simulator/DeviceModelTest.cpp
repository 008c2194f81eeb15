/*
 * Drives a simulated converter through its wire protocol and checks its registers, its answers and
 * its wire record. A test sends encoded messages, lets simulated time pass with run where the
 * behaviour depends on it, and then looks at what the device sent, collected in out, or reads
 * registers directly from the device. Direct reads keep the checks on writes independent of the
 * answer path. The identity test needs no device and builds the register model alone.
 */
#include "SimTestSupport.h"

#include "devices/protocol/DeviceCommandCheck.h"
#include "simulator/DeviceRegisters.h"

using namespace tavo::sim;
using simtest::Bytes;

namespace
{
using SimulatedConverter = simtest::DeviceFixture;

TEST_F (SimulatedConverter, AnswersReadsInTheFormOfTheRequest)
{
    // A read carries the number of registers beyond the first, so 30 brings 31 registers, 255
    // brings 256 and 1023 brings 1024.
    send (encodeShort (13, 1, 30, false));
    send (encodeLongRead (256, 255));
    send (encodeLongRead (1024, 1023));
    const auto answers = out.answers();
    ASSERT_EQ (answers.size(), 3u);

    EXPECT_EQ (answers[0].form, Form::shortForm);
    EXPECT_EQ (answers[0].first, 1);
    ASSERT_EQ (answers[0].data.size(), 31u);
    EXPECT_EQ (answers[0].data[0], 49); // model
    // The block starts at register 1, so register n sits at index n - 1.
    EXPECT_EQ (answers[0].data[reg::clock - 1], 0x15);

    EXPECT_EQ (answers[1].form, Form::longForm);
    EXPECT_EQ (answers[1].first, 256);
    EXPECT_EQ (answers[1].data.size(), 256u);

    // The mixer block has 32 inputs for each output, so the index is 32 x output + input, and 33
    // is input 1 on output 1.
    EXPECT_EQ (answers[2].first, 1024);
    ASSERT_EQ (answers[2].data.size(), 1024u);
    EXPECT_EQ (answers[2].data[0], reg::levelCodeZeroDb);      // input 0 on output 0
    EXPECT_EQ (answers[2].data[1], reg::levelCodeOff);         // input 1 on output 0
    EXPECT_EQ (answers[2].data[33], reg::levelCodeZeroDb);     // input 1 on output 1
}

TEST_F (SimulatedConverter, ReadsAtTheEdgesOfTheAddressForms)
{
    // Short form: only the low eight bits and the 256 flag travel, so 512 arrives as 256.
    send (encodeShort (13, 512 & 0xFF, 63, true));
    // A short answer starting at 224 would read back as a long one: it goes out long.
    send (encodeShort (13, 224, 3, false));
    // Past the end: only the registers that exist; beyond the space: no answer.
    send (encodeLongRead (8190, 9));
    send (encodeLongRead (9000, 1));

    const auto answers = out.answers();
    // Four reads give three answers. The last register is 8191, so the read from 8190 is cut to
    // two registers and the one from 9000 gets nothing.
    ASSERT_EQ (answers.size(), 3u);
    EXPECT_EQ (answers[0].first, 256);
    EXPECT_EQ (answers[0].data.size(), 64u);
    EXPECT_EQ (answers[1].first, 224);
    EXPECT_EQ (answers[1].form, Form::longForm);
    EXPECT_EQ (answers[2].first, 8190);
    EXPECT_EQ (answers[2].data.size(), 2u);
}

TEST_F (SimulatedConverter, AppliesWritesInBothFormsButKeepsItsOwnRegisters)
{
    send (encodeShort (0, 27, 6, false));
    send (encodeShort (0, 300 & 0xFF, 0x81, true));
    send (encodeLongWrite (550, 5));
    // Written out as a sum, 1024 + 96 + 5 = 1125, so that the check through mixVolumeAddress (3,
    // 5) below tests that helper too.
    send (encodeLongWrite (1024 + 32 * 3 + 5, 30));
    send (encodeShort (0, reg::model, 7, false));       // identity: the device's own
    send (encodeShort (0, reg::inputMeters, 1, false)); // meters: the device's own
    send (encodeLongWrite (9000, 1));                   // beyond the register space

    EXPECT_EQ (device.getRegister (27), 6);
    EXPECT_EQ (device.getRegister (300), 0x81);
    EXPECT_EQ (device.getRegister (550), 5);
    EXPECT_EQ (device.getRegister (reg::mixVolumeAddress (3, 5)), 30);
    EXPECT_EQ (device.getRegister (reg::model), 49);
    EXPECT_TRUE (out.raw.empty()); // writes are not answered

    // Writes the device refuses are recorded as well, in the order sent, so index 4 is the attempt
    // on the model register.
    const auto s = device.getWireRecord().summaries();
    EXPECT_EQ (s[0], "write 27 = 6");
    EXPECT_EQ (s[2], "write 550 = 5 (long)");
    EXPECT_EQ (s[4], "write 1 = 7 (ignored)");
}

TEST_F (SimulatedConverter, IgnoresWhatIsNotAddressedToIt)
{
    // The stray 33 F7 in front must leave no entry of its own; the joined record below would show
    // it.
    send ({ 0x33, 0xF7, 0xF0, 0x00, 0x01, 0x55, 0x68, 0x04, 0x3C, 0xF7 }); // another maker's read
    // The temporary lives until the whole call has ended, so the pointer from data() stays valid
    // while the answer is encoded.
    send (encodeAnswer (Form::shortForm, 27, Bytes { 9 }.data(), 1));     // an answer echoed back
    send (encodeShort (9, 27, 9, false));                                  // a command it does not know
    EXPECT_TRUE (out.raw.empty());
    // The echoed answer and the unknown command both carry 9 for register 27, so 0 shows that
    // neither was applied.
    EXPECT_EQ (device.getRegister (27), 0);
    EXPECT_EQ (device.getWireRecord().summaries().joinIntoString ("|"),
               "not for this device (ignored)|answer from 27 (ignored)|unknown command 9 (ignored)");
}

TEST_F (SimulatedConverter, CommandOneRestoresTheMixerOnlyWithTheRightCheckByte)
{
    // Each register gets a value other than its factory one; otherwise neither the restore nor the
    // registers it spares could be seen.
    send (encodeLongWrite (reg::mixVolumeAddress (2, 9), 40));
    send (encodeLongWrite (reg::outVolume + 4, 100));
    send (encodeLongWrite (reg::mixMuteAddress (0, 0), 1));
    send (encodeShort (0, reg::monitorLevel, 10, false));
    send (encodeShort (0, reg::digitalIo, 5, false));
    send (encodeShort (0, reg::clock, 0x35, false));

    // A command has to match in two places: the address byte, 0xEE for command 1, and the check
    // byte. Each bad message breaks just one of them, so both checks are exercised separately.
    const auto check = DeviceCommandCheck::checkByteFor (1);
    send (encodeShort (1, 0xEE, (uint8_t) (check ^ 1), false)); // bad check byte
    send (encodeShort (1, 0xEF, check, false));                 // bad address byte
    EXPECT_EQ (device.getRegister (reg::mixVolumeAddress (2, 9)), 40);

    send (encodeDeviceCommand (1));
    // The restored mixer routes by number: input 9 is off on output 2 but at 0 dB on output 9.
    EXPECT_EQ (device.getRegister (reg::mixVolumeAddress (2, 9)), reg::levelCodeOff);
    EXPECT_EQ (device.getRegister (reg::mixVolumeAddress (9, 9)), reg::levelCodeZeroDb);
    EXPECT_EQ (device.getRegister (reg::outVolume + 4), reg::levelCodeZeroDb);
    EXPECT_EQ (device.getRegister (reg::mixMuteAddress (0, 0)), 0);
    EXPECT_EQ (device.getRegister (reg::monitorLevel), 152);
    // Not part of the mixer and output section.
    EXPECT_EQ (device.getRegister (reg::digitalIo), 5);
    EXPECT_EQ (device.getRegister (reg::clock), 0x35);

    const auto s = device.getWireRecord().summaries();
    EXPECT_TRUE (s.contains ("command 1 rejected (bad check byte)"));
    EXPECT_EQ (s[s.size() - 1], "command 1");
}

TEST_F (SimulatedConverter, CommandTwoMarksTheHostGone)
{
    // Register 27 first gets a value other than the host-gone one, so that the command with bit 6
    // of its check byte flipped visibly leaves the 10 in place.
    send (encodeShort (0, 27, 10, false));
    const auto check = DeviceCommandCheck::checkByteFor (2);
    send (encodeShort (2, 0xDD, (uint8_t) (check ^ 0x40), false));
    EXPECT_EQ (device.getRegister (27), 10);

    send (encodeDeviceCommand (2));
    EXPECT_EQ (device.getRegister (27), reg::hostModeGone);
    // No streams may run once the host is marked gone. Nothing clears out in this test, so the
    // check covers the earlier messages too.
    run (200);
    EXPECT_TRUE (out.raw.empty());
}

TEST_F (SimulatedConverter, LeavesTheFactoryLikeARealUnit)
{
    // The two rate registers form one word of five three-bit codes. 0x7FF9 holds 1, for 48 kHz, in
    // the lowest place and 7, for no signal, in the other four.
    const struct
    {
        int address, value;
        const char* what;
    } expected[] = {
        { reg::model, 49, "model" },
        { reg::clock, 0x15, "Internal at 48 kHz" },
        { reg::adapterFlags, 0x01, "locked" },
        { reg::rateCodes, 0xF9, "measured 48 kHz on the current clock, nothing on the inputs (low byte)" },
        { reg::rateCodes + 1, 0x7F, "(high byte)" },
        { reg::routingFlags, 0x04, "phones present" },
        { reg::hostMode, 0, "not streaming" },
        { reg::outVolume, 24, "output 0 at 0 dB" },
        { reg::outVolume + 31, 24, "output 31 at 0 dB" },
        { 549, 24, "output 33 at 0 dB" },
        { reg::outMute, 0, "outputs unmuted" },
        { reg::outDim + 3, 0, "outputs undimmed" },
        { reg::mixVolumeAddress (31, 31), 24, "input 31 on output 31" },
        { reg::mixVolumeAddress (31, 30), 216, "input 30 on output 31 off" },
        { reg::monitorLevel, 152, "monitor at -20 dB" },
        { reg::phonesLevel, 152, "phones at -20 dB" },
    };
    for (auto& e : expected)
        EXPECT_EQ (device.getRegister (e.address), e.value) << e.what;
}

TEST (SimulatedConverterIdentity, OptionsSetTheIdentityRegisters)
{
    IdentityOptions id;
    id.model = 38;
    id.variant = 96;
    id.boardRevision = 3;
    id.firmwareMajor = 5;
    id.firmwareMinor = 13; // bits 1..0 = 1, bits 5..2 = 3
    id.firmwareDate = *FirmwareDate::parse ("2012-04-03");
    id.serial = *SerialNumber::parse ("22070123");
    id.xbayKind = 50;
    id.xbaySerial = *SerialNumber::parse ("23110042");
    id.xbayVersion = 2;
    id.xbayVersionLo = 7;
    id.xbayBoard = 9;
    ASSERT_TRUE (id.validate().isEmpty()) << id.validate();

    RegisterModel r (id);
    // Some registers share fields: firmware major 5 sits with the low two bits of minor 13, giving
    // 5 + 64 = 69, and board revision 3 sits with the upper bits, giving 3 + 48 = 51. A serial
    // number goes out as month, year and then the running number, low byte first, so 22070123
    // becomes 7, 22, 123, 0.
    const int expected[][2] = {
        { reg::model, 38 }, { reg::modelVariant, 96 }, { reg::fwVersionLo, 5 | (1 << 6) }, { reg::fwVersionHi, 3 | (3 << 4) },
        { reg::fwDateLo, 0x03 }, { reg::fwDateHi, 0xC4 }, // the code C403
        { reg::serial0, 7 }, { reg::serial0 + 1, 22 }, { reg::serial0 + 2, 123 }, { reg::serial0 + 3, 0 },
        { reg::xbayKind, 50 }, { reg::xbayVersion, 2 }, { reg::xbayVersionLo, 7 }, { reg::xbayBoard, 9 },
        { reg::xbaySerial0, 11 }, { reg::xbaySerial0 + 1, 23 }, { reg::xbaySerial0 + 2, 42 },
    };
    for (auto& e : expected)
        EXPECT_EQ (r.get (e[0]), e[1]) << "register " << e[0];

    // From the top, the code holds year bits 3..0, the month, year bits 6..4 and a five-bit day:
    // 8, then 3, then (1 << 5) + 18 = 0x32. The date above has no upper year bits, since 12 fits
    // in four, so this one covers them.
    EXPECT_EQ (FirmwareDate::parse ("2024-03-18")->code(), 0x8332); // day 18, year 24: bits 6..4 = 1, bits 3..0 = 8
    EXPECT_EQ (SerialNumber::parse ("none")->second, 0);
    // Seven digits are too few, and in the next line the month 07 is valid, so it is the year 99
    // that is refused.
    EXPECT_FALSE (SerialNumber::parse ("2207012").has_value());
    EXPECT_FALSE (SerialNumber::parse ("99070123").has_value());
    EXPECT_FALSE (FirmwareDate::parse ("2024-13-01").has_value());

    IdentityOptions bad;
    bad.variant = 96; // only for 38 and 39
    EXPECT_FALSE (bad.validate().isEmpty());
}

TEST_F (SimulatedConverter, LocksTheClockInStepsAfterAChange)
{
    // The clock byte holds the source in bits 2..0, the SynchroLock bit in bit 3 and the rate from
    // bit 4 up: 0x35 is source 5, internal, at rate 3.
    send (encodeShort (0, reg::clock, 0x35, false)); // Internal at 96 kHz
    std::vector<int> progress;
    for (int i = 0; i < 8; ++i)
    {
        // Read before time moves, so the first entry is the state right after the write. The step
        // number stands from bit 2 up; after the fourth step it clears and 0x01, locked, remains.
        progress.push_back (device.getRegister (reg::adapterFlags));
        run (RegisterModel::lockStepMs, RegisterModel::lockStepMs);
    }
    EXPECT_EQ (progress, (std::vector<int> { 1 << 2, 2 << 2, 3 << 2, 4 << 2, 0x01, 0x01, 0x01, 0x01 }));
    const int rates = device.getRegister (reg::rateCodes) | (device.getRegister (reg::rateCodes + 1) << 8);
    EXPECT_EQ (rates, 3 | 7 << 3 | 7 << 6 | 7 << 9 | 7 << 12); // 96 kHz; no signal on the inputs

    // The SynchroLock bit alone does not relock; a source that names nothing never locks.
    send (encodeShort (0, reg::clock, 0x3D, false));
    // No time passes before this read, as a new lock would show at once as 1 << 2.
    EXPECT_EQ (device.getRegister (reg::adapterFlags), 0x01);
    send (encodeShort (0, reg::clock, 0x31, false));
    run (1000, 50);
    EXPECT_EQ (device.getRegister (reg::adapterFlags), 0x02);

    // Locked to ADAT In at 44.1 kHz: the optical input carries ADAT and shows the rate.
    send (encodeShort (0, reg::clock, 0x07, false));
    run (1000, 50);
    EXPECT_EQ (device.getRegister (reg::adapterFlags), 0x81);
    // Code 0 is 44.1 kHz. It stands in the lowest place for the current clock and in bits 14..12
    // for the optical input, while the other inputs stay at 7.
    const int adatRates = device.getRegister (reg::rateCodes) | (device.getRegister (reg::rateCodes + 1) << 8);
    EXPECT_EQ (adatRates, 0 | 7 << 3 | 7 << 6 | 7 << 9 | 0 << 12);
}

TEST_F (SimulatedConverter, RecordsTheWireForEndToEndChecks)
{
    // Locals are destroyed in reverse order, so recordFile is gone before the temporary file it
    // writes to is deleted.
    juce::TemporaryFile file;
    RecordFile recordFile (file.getFile());
    ASSERT_TRUE (recordFile.isOpen());
    // The sink holds recordFile by reference, so it may be called only while this test body runs.
    device.getWireRecord().setLineSink ([&] (const juce::String& line) { recordFile.writeLine (line); });

    send (encodeShort (13, 1, 30, false));
    send (encodeShort (0, 27, 6, false));
    send (encodeDeviceCommand (2));

    EXPECT_TRUE (device.getWireRecord().contains ("read 1..31"));
    EXPECT_EQ (device.getWireRecord().count ("write 27 = 6"), 1);
    // The file is read while recordFile is still open, so each line must have reached it by the
    // time writeLine returns.
    const auto lines = juce::StringArray::fromLines (file.getFile().loadFileAsString().trimEnd());
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "F0 00 01 54 68 04 3C F7\tread 1..31");
    EXPECT_EQ (lines[1], "F0 00 01 54 00 6C 0C F7\twrite 27 = 6");
    EXPECT_EQ (lines[2], "F0 00 01 54 16 74 7E F7\tcommand 2");
}
} // namespace
