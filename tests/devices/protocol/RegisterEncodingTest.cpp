/*
 * Checks the functions that turn levels, clocks, trims, filters and card settings into register
 * values and back. They are called directly, with no device, link or simulator. Results of
 * different types are brought to a long and listed beside the expected number in tables, which a
 * short loop then compares. The rows concentrate on edges: clamping, rounding, values with no
 * code, and writes that must keep the neighbouring bits of a shared register.
 */
#include "devices/protocol/AnalyserCodes.h"
#include "devices/protocol/CardCodes.h"
#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/HardwareMenuCodes.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterAddresses.h"
#include "devices/protocol/TrimCodes.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace
{
// Both numbers are long so that codes, addresses, flags and packed bits fit in one table. A bool
// becomes 0 or 1. The function under test has already run when the row is built; the loop only
// compares.
struct Case
{
    const char* description;
    long actual, expected;
};

// Packs address and mask into one number so that a single comparison covers both. An invalid bit
// gives -1, which no valid address and mask can produce.
long bitOf (RegisterBit b) { return b.isValid() ? b.address * 256L + b.mask : -1; }
// Builds the expected side in the same packing as bitOf: at (550, 0x02) is 550 * 256 + 2 = 140802.
// The mask must stay below 256 or it would run into the address.
long at (uint16_t address, int mask) { return address * 256L + mask; }
} // namespace

// Levels are given in tenths of a dB and codes step by half a dB, so they are divided by 5 with
// truncation: -7 / 5 is -1. Monitor codes rise with the level, giving 192 - 1 = 191, while output
// volume codes fall, giving 24 + 1 = 25. Crosspoints use the same scale as output volumes but
// reach up to +12 dB, which is 24 - 120 / 5 = 0. Code 216 is the lower end, read back as -960.
TEST (RegisterEncoding, EdgeCasesOfEveryEncoding)
{
    // Meter words are scaled by 32: 0x3FFF gives 0x7FFE0, while 0x4000 would give 0x80000 and is
    // held at 0x7FFFF; bit 15 is the overload flag and stays out of the level. Measured rates are
    // three-bit fields from bit 0 upwards, one for each input. Filter byte 0xD1 holds ADC 1 in
    // bits 2..0 and DAC 2 in bits 5..3, so setting ADC 5 gives 0x15. Output 9 is bit 1 of register
    // 545, but output 33 is in 550, since 548 already holds the volume of output 32.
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

        // Analyser source.
        { "a source pair sets bit 5", rtaSourceCode ({ true, 24 }), 0x38 },
        { "an output pair leaves bit 5 clear", rtaSourceCode ({ false, 14 }), 0x0E },
        { "the channel keeps to bits 4..0", rtaSourceCode ({ false, 33 }), 0x01 },
        { "bits 7 and 6 do not make a source", rtaSourceOf (0xC4).input, 0 },
        { "the left channel of the reported pair", rtaSourceOf (0xE6).leftChannel, 6 },

        // Output groups and filters, as the hardware menu shows and changes them.
        { "A ticked alone", groupATicked (0x01), 1 },
        { "A not ticked while A+B is", groupATicked (0x03), 0 },
        { "A+B ticked by bit 1 alone", groupABTicked (0x02), 1 },
        { "choosing A while ticked turns groups off", toggledGroupA (0x81), 0x80 },
        { "choosing A from A+B leaves A alone", toggledGroupA (0x03), 0x01 },
        { "choosing A+B turns both on", toggledGroupAB (0x00), 0x03 },
        { "choosing A+B while ticked keeps group A", toggledGroupAB (0x03), 0x01 },
        { "ADC filter", adcFilter (0xD1), 1 },
        { "DAC filter", dacFilter (0xD1), 2 },
        { "ADC filter keeps the DAC filter, bits 7..6 written as 0", withAdcFilter (0xD1, 5), 0x15 },
        { "DAC filter keeps the ADC filter", withDacFilter (0xD1, 7), 0x39 },
        { "filter 8 wraps to 0", withDacFilter (0x09, 8), 0x01 },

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

    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row, and the
    // description tells which encoding it was.
    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.description;
}

// Whether the payload size is offered depends first on the kind, then on a firmware threshold that
// differs between kinds. Kind 0x0014 passes at 6 but not at 5, and 0x0034 passes at 2, whereas
// 0x0016 passes even at 0. Some kinds are refused at the firmware tried here, such as 0x0031 at
// 99.
TEST (CardCodes, PayloadSizeIsOfferedByCardKindAndTheLowByteOfItsFirmwareRevision)
{
    // The firmware field is wider than the byte that counts, so that rows can put something in the
    // upper bytes.
    struct Gate
    {
        uint16_t kind;
        uint32_t firmware;
        bool offered;
    };
    // The rows for 0x3114 show that only the low byte is compared: 0x0105 is larger than 6 as a
    // whole number but is refused for its low byte 5, and 0x0206 is accepted for its low byte 6.
    // The high byte of the kind matters too: 0x3116 and 0x6016 are offered at firmware 0, while
    // 0x2616 is refused at 9.
    const Gate gates[] = {
        { 0x0014, 5, false },  { 0x0014, 6, true },   { 0x0016, 0, true },   { 0x0028, 13, false },
        { 0x0029, 14, true },  { 0x0030, 14, true },  { 0x0033, 1, false },  { 0x0034, 2, true },
        { 0x2614, 6, true },   { 0x2714, 5, false },  { 0x3114, 6, true },   { 0x3116, 0, true },
        { 0x6014, 5, false },  { 0x6016, 0, true },   { 0x0031, 99, false }, { 0x3114, 0x0105, false },
        { 0x3114, 0x0206, true }, { 0x2616, 9, false }, { 0x0035, 9, false },
    };
    // The hex setting stays on for the rest of the message, so the firmware is printed in hex as
    // well: 99 appears as 63.
    for (const auto& g : gates)
        EXPECT_EQ (offersPayloadSize (g.kind, g.firmware), g.offered) << "kind " << std::hex << g.kind << " firmware " << g.firmware;
}

// Firmware here has its major number in the low byte and its minor in the next, so it cannot be
// compared as one integer: 12.10 is 2572 and 13.0 is just 13, yet 13.0 is the newer one. For
// Thunderbolt cards the model is packed into the kind by cardKind, while for PCIe card 41 the
// model behind it is passed separately to canIdentify.
TEST (CardCodes, SettingsChannelsAndIdentifyFollowTheCardKind)
{
    // In 0x7A12A503 the position is 3 in the low byte, the channel mode 0xA5 in bits 15..8, the
    // device channel code 2 in bits 19..16 and the fixed mode 1 in bits 23..20. In the last row
    // the fields 0x12, 0x11 and 0x0F are cut to 2, 1 and 7, so none can change its neighbour. Bit
    // 31 is written as 0, which keeps the packed words positive even where long has 32 bits.
    const Case cases[] = {
        { "a PCIe card 40 with firmware 12.10 takes no word", takesCardSetting (40, 12 | 10 << 8), 0 },
        { "a PCIe card 48 with firmware 12.11 takes a word", takesCardSetting (48, 12 | 11 << 8), 1 },
        { "firmware 13.0 is new enough", takesCardSetting (41, 13), 1 },
        { "a PCIe card 52 takes a word with any firmware", takesCardSetting (52, 0), 1 },
        { "a Thunderbolt card takes a word whatever is behind it", takesCardSetting (cardKind (xbayThunderbolt3, 0x77), 0), 1 },
        { "the driver's kind is compared whole", takesCardSetting (0x10033, 0), 0 },
        { "a Tavo on Thunderbolt 3 carries 16 channels", maxCardChannels (cardKind (xbayThunderbolt3, modelTavo)), 16 },
        { "a Zenith 16 on Thunderbolt carries 32", maxCardChannels (cardKind (xbayThunderbolt, modelZenith16)), 32 },
        { "a PCIe card 53 carries 16", maxCardChannels (53), 16 },
        { "a Zenith(n) on Thunderbolt shows itself", canIdentify (cardKind (xbayThunderbolt, modelZenithN), 0), 1 },
        { "a Tavo on Thunderbolt does not", canIdentify (cardKind (xbayThunderbolt, modelTavo), 0), 0 },
        { "a PCIe card 41 with a Zenith 8 behind it", canIdentify (41, modelZenith8), 1 },
        { "a PCIe card 41 with a Tavo behind it", canIdentify (41, modelTavo), 0 },

        // The configuration word, field by field.
        { "position", cardSettingOf (0x7A12A503).order, 3 },
        { "channel mode", cardSettingOf (0x7A12A503).channelMode, 0xA5 },
        { "device channel code", cardSettingOf (0x7A12A503).deviceChannelCode, 2 },
        { "fixed mode", cardSettingOf (0x7A12A503).fixedMode, 1 },
        { "bits 30..28", cardSettingOf (0x7A12A503).upperBits, 7 },
        { "bits 27..24 and 31 are written as 0", (long) cardSettingWord (cardSettingOf (0xFA12A503)), 0x7012A503L },
        { "a field too wide keeps to its bits", (long) cardSettingWord ({ 1, 16, 0x12, 0x11, 0x0F }), 0x70121001L },
    };
    // Yes-or-no answers arrive here as 1 or 0, so a failure shows those numbers and the
    // description has to say what was asked.
    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.description;
}
