#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterAddresses.h"
#include "devices/protocol/TrimCodes.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace
{
struct Case
{
    const char* description;
    long actual, expected;
};

long bitOf (RegisterBit b) { return b.isValid() ? b.address * 256L + b.mask : -1; }
long at (uint16_t address, int mask) { return address * 256L + mask; }
} // namespace

TEST (RegisterEncoding, EdgeCasesOfEveryEncoding)
{
    const Case cases[] = {
        // Analog monitor and phones levels.
        { "monitor level -100.0 dB is clamped to -96 dB", analogLevelCode (-1000), 0 },
        { "monitor level 0 dB", analogLevelCode (0), 192 },
        { "positive monitor level is sent as 0 dB", analogLevelCode (35), 192 },
        { "monitor level -0.7 dB truncates toward zero", analogLevelCode (-7), 191 },
        { "analog code 0 reads back as -96 dB", analogLevelTenths (0), -960 },

        // Output volumes and crosspoint gains.
        { "output volume 0 dB", outputVolumeCode (0), 24 },
        { "output volume -96 dB", outputVolumeCode (-960), 216 },
        { "output volume above 0 dB is clamped", outputVolumeCode (60), 24 },
        { "output volume below -96 dB is clamped", outputVolumeCode (-1500), 216 },
        { "output volume -0.7 dB truncates toward zero", outputVolumeCode (-7), 25 },
        { "crosspoint +15 dB is clamped to +12 dB", mixGainCode (150), 0 },
        { "crosspoint 0 dB", mixGainCode (0), 24 },
        { "crosspoint off", mixGainCode (-961), 216 },
        { "volume code 0 reads back as +12 dB", volumeCodeTenths (0), 120 },
        { "volume code 216 reads back as off", volumeCodeTenths (216), -960 },

        // Meter words.
        { "0x4000 is full scale", (long) meterLevel (0x00, 0x40), 0x7FFFF },
        { "just below full scale", (long) meterLevel (0xFF, 0x3F), 0x7FFE0 },
        { "above full scale stays at full scale", (long) meterLevel (0x01, 0x40), 0x7FFFF },
        { "overload with full scale", (long) meterLevel (0x00, 0xC0), 0x7FFFF },
        { "overload flag alone carries no level", (long) meterLevel (0x00, 0x80), 0 },
        { "overload flag", meterClipped (0x80), 1 },
        { "no overload", meterClipped (0x7F), 0 },

        // Clock source and sample rate.
        { "Internal", clockCodeForIndex (0), 5 },
        { "Word Clock", clockCodeForIndex (1), 4 },
        { "Digital In", clockCodeForIndex (2), 2 },
        { "ADAT In", clockCodeForIndex (3), 7 },
        { "XBay", clockCodeForIndex (4), 0 },
        { "clock index 5 has no code", clockCodeForIndex (5), noClockCode },
        { "code 7 is ADAT In", clockIndexForCode (7), 3 },
        { "code 0 is XBay", clockIndexForCode (0), 4 },
        { "code 1 names no source", clockIndexForCode (1), noClockIndex },
        { "code 6 names no source", clockIndexForCode (6), noClockIndex },
        { "clock code keeps the other bits", withClockCode (0x38, 7), 0x3F },
        { "rate index keeps bits 7 and 3..0", withRateIndex (0xFF, 3), 0xBF },
        { "rate index of the register", rateIndexOf (0x5D), 5 },
        { "44100 Hz is rate index 0", rateIndexForSampleRate (44100), 0 },
        { "192000 Hz is rate index 5", rateIndexForSampleRate (192000), 5 },
        { "an unknown rate reads as index 0", rateIndexForSampleRate (32000), 0 },
        { "rate index 6 has no rate", (long) sampleRateForIndex (6), 0 },

        // Measured rates: codes 3 (current), 1, 6, 0 and 5 for inputs 0..4.
        { "measured rate of the current clock", (long) measuredRateHz (0x518B, 0), 96000 },
        { "measured Word Clock", (long) measuredRateHz (0x518B, 1), 48000 },
        { "no signal on Digital In", (long) measuredRateHz (0x518B, 2), 0 },
        { "measured XBay", (long) measuredRateHz (0x518B, 3), 44100 },
        { "measured ADAT In", (long) measuredRateHz (0x518B, 4), 192000 },
        { "code 7 is no signal", (long) measuredRateHz (0x0007, 0), 0 },
        { "input 5 gives 44100", (long) measuredRateHz (0xFFFF, 5), 44100 },

        // Trims.
        { "line-in code 0 is +6dBV", lineInTrimIndex (0x00), 4 },
        { "line-in code 10 is +4dBV", lineInTrimIndex (0x0A), 5 },
        { "line-in code 11 reads as index 2", lineInTrimIndex (0x0B), 2 },
        { "line-in code 1 has no index", lineInTrimIndex (0x01), 2 },
        { "line-in write keeps the line-out nibble", withLineInTrim (0x30, 0), 0x37 },
        { "line-in index 8 writes code 0", withLineInTrim (0x37, 8), 0x30 },
        { "line-in index -1 writes code 0", withLineInTrim (0x37, -1), 0x30 },
        { "line-out write keeps the line-in nibble", withLineOutTrim (0x05, 7), 0x75 },
        { "line-out bit 7 reads as index 2", lineOutTrimIndex (0x80), 2 },
        { "line-out code 2", lineOutTrimIndex (0x2F), 2 },

        // Addresses and bits.
        { "mute of output 33", bitOf (outputMuteBit (33)), at (550, 0x02) },
        { "mute of output 9", bitOf (outputMuteBit (9)), at (545, 0x02) },
        { "dim of output 35", bitOf (outputDimBit (35)), at (552, 0x08) },
        { "dim of output 36 does not exist", bitOf (outputDimBit (36)), -1 },
        { "volume of output 32", outputVolumeAddress (32), 548 },
        { "volume of output 34", outputVolumeAddress (34), 556 },
        { "volume of output -1", outputVolumeAddress (-1), noRegister },
        { "group B of pair 9 wraps to pair 1", bitOf (outputGroupBit (1, 9)), at (555, 0x02) },
        { "group 2 does not exist", bitOf (outputGroupBit (2, 0)), -1 },
        { "crosspoint mute of input 9 on output 1", bitOf (mixMuteBit (1, 9)), at (261, 0x02) },
        { "crosspoint mute of input 32", bitOf (mixMuteBit (0, 32)), -1 },
        { "crosspoint volume of input 3 on output 2", mixVolumeAddress (2, 3), 1091 },
        { "analog level of channel 5", analogLevelAddress (5), REG_MONITOR_LEVEL },
        { "analog level of channel 2", analogLevelAddress (2), REG_PHONES_LEVEL },
        { "channel 6 has no analog level", analogLevelAddress (6), noRegister },
        { "right RTA band 0", rtaBandAddress (1, 0), 700 },
        { "bits set", withBits (0x10, 0x03, true), 0x13 },
        { "bits cleared", withBits (0x13, 0x02, false), 0x11 },
        { "little-endian word", word16 (0x34, 0x12), 0x1234 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.description;
}
