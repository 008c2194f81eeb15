#pragma once

#include <cstddef>
#include <cstdint>

/** Every device register the host reads or writes, by name. The device is a flat space of
    8192 one-byte registers mirrored in the host's register image; multi-byte registers are
    little-endian. Only the device layer uses these names: panels call the device's operations,
    which read and write through them, the *Codes.h headers and RegisterAddresses.h. */

constexpr int registerSpaceSize = 8192;

// Identity and status block (read when a device is opened: 1..31, then 32..127).
constexpr uint16_t REG_MODEL = 1;           // model code (see tavo::ModelCode)
constexpr uint16_t REG_TRIM = 2;            // bits 3..0 line-in trim code, bits 7..4 line-out trim code
constexpr uint16_t REG_CLOCK = 3;           // bits 2..0 clock code, bit 3 SynchroLock, bits 6..4 rate index
constexpr uint16_t REG_STATUS_5 = 5;        // bit 3: a USB card carries 16 channels
constexpr uint16_t REG_MODEL_VARIANT = 6;   // 96 turns a model 38 or 39 into a Zenith(n)
constexpr uint16_t REG_FW_DATE_LO = 7;      // firmware date code, low byte
constexpr uint16_t REG_FW_DATE_HI = 8;      // firmware date code, high byte
constexpr uint16_t REG_FW_VERSION_LO = 10;  // bits 5..0 major; bits 7..6 minor bits 1..0
constexpr uint16_t REG_FW_VERSION_HI = 11;  // bits 3..0 minor bits 5..2; bits 7..4 board revision
constexpr uint16_t REG_SERIAL_0 = 12;       // six-bit serial field; 0 or 255 means no serial
constexpr uint16_t REG_SERIAL_1 = 13;       // six-bit serial field
constexpr uint16_t REG_SERIAL_2 = 14;       // unit number, low byte
constexpr uint16_t REG_SERIAL_3 = 15;       // unit number, high bits
constexpr uint16_t REG_XBAY_KIND = 16;      // card in the expansion bay (see tavo::XBayKind)
constexpr uint16_t REG_XBAY_VERSION = 17;   // high byte of the XBay version word
constexpr uint16_t REG_XBAY_BOARD = 18;     // XBay board byte
constexpr uint16_t REG_XBAY_STATUS = 19;    // bit 0: clock and rate are fixed by the XBay card
constexpr uint16_t REG_XBAY_VERSION_LO = 20; // low byte of the XBay version word (models 49, 96)
constexpr uint16_t REG_RTA_SOURCE = 21;     // analysed pair: bits 4..0 left channel, bit 5 a source, not an output (AnalyserCodes.h)
constexpr uint16_t REG_HOST_MODE = 27;      // host attachment mode (see tavo::HostMode)
constexpr uint16_t REG_XBAY_SERIAL_0 = 28;  // XBay card serial, laid out as REG_SERIAL_0..3
constexpr uint16_t REG_XBAY_SERIAL_1 = 29;
constexpr uint16_t REG_XBAY_SERIAL_2 = 30;
constexpr uint16_t REG_XBAY_SERIAL_3 = 31;
constexpr uint16_t REG_MONITOR_LEVEL = 40;  // analog monitor output level (analog level code)
constexpr uint16_t REG_PHONES_LEVEL = 41;   // headphone output level (analog level code)
constexpr uint16_t REG_DIGITAL_IO = 42;     // bits 1..0 digital-in source, bit 2 SRC, bit 3 optical out is ADAT
constexpr uint16_t REG_ADAPTER_FLAGS = 124; // bit 0 locked, bit 1 out of range, bits 5..2 progress, bit 7 ADAT in
constexpr uint16_t REG_ROUTING_FLAGS = 125; // bit 2 phones present, bit 7 output meters off
constexpr uint16_t REG_RATE_CODES = 126;    // 126..127: five 3-bit measured-rate codes

// Meter blocks, sent by the device on its own.
constexpr uint16_t REG_METERS = 128;        // 128 + 2c: 16-bit level of meter channel c
constexpr uint16_t REG_RTA_BANDS = 640;     // 640 + 2b: left RTA band b; right bands at 700 + 2b

// Mixer and output section.
constexpr uint16_t REG_MIX_MUTE = 256;      // 256 + 4o + (i >> 3), bit (i & 7)
constexpr uint16_t REG_MIX_BITS_B = 384;    // a second crosspoint bit matrix, same layout
constexpr uint16_t REG_OUT_VOLUME = 512;    // 512 + o for outputs 0..31; 548, 549, 556, 557 for 32..35
constexpr uint16_t REG_OUT_MUTE = 544;      // 544 + (o >> 3), bit (o & 7)
constexpr uint16_t REG_OUT_MUTE_HI = 550;   // bits 0..3: outputs 32..35
constexpr uint16_t REG_OUTPUT_GROUPS = 551; // bit 0 group A enabled, bit 1 groups A and B enabled
constexpr uint16_t REG_OUT_DIM_HI = 552;    // bits 0..3: outputs 32..35
constexpr uint16_t REG_OUT_BITS = 554;      // 554 group A, 555 group B: bit p for output pair p
constexpr uint16_t REG_FILTERS = 559;       // bits 2..0 ADC filter, bits 5..3 DAC filter
constexpr uint16_t REG_OUT_DIM = 560;       // 560 + (o >> 3), bit (o & 7)
constexpr uint16_t REG_MIX_VOLUME = 1024;   // 1024 + 32o + i: crosspoint volume code

namespace tavo
{
/** Model codes in REG_MODEL (and, for cards, kind codes in REG_XBAY_KIND). */
enum ModelCode : uint8_t
{
    modelZenith16 = 38,
    modelZenith8 = 39,
    modelTavo = 49,
    modelZenithN = 96, // also REG_MODEL_VARIANT's value that turns a 38 or 39 into a Zenith(n)
    modelCairn = 97
};

/** Cards in the expansion bay, REG_XBAY_KIND. */
enum XBayKind : uint8_t
{
    xbayMadi = 19,
    xbayThunderbolt = 20,
    xbayDante = 21,
    xbayThunderbolt3 = 22,
    xbayMadiOther = 23, // reported as xbayMadi
    xbayHd = 24,
    xbayFw = 25,
    xbayUsb = 50
};

/** Values of REG_HOST_MODE. */
enum HostMode : uint8_t
{
    hostModeDetached = 0,        // written when attaching and when detaching
    hostModeAttached = 1,        // devices without extended mode
    hostModeSecondView = 6,      // extended mode, main component on its second view
    hostModeFirstView = 10,      // extended mode, main component on its first view
    hostModeFromDevice = 0xA5    // sent by the device; never stored in the image
};

/** REG_OUTPUT_GROUPS with groups A and B enabled. */
constexpr uint8_t outputGroupsAB = 3;

/** REG_ROUTING_FLAGS: the converter has a headphone output. */
constexpr uint8_t routingPhonesPresent = 0x04;

/** Counts of the repeated registers. */
constexpr int numMixOutputs = 32;
constexpr int numMixInputs = 32;
constexpr int numOutputChannels = 36; // mixer outputs 0..31 plus 32..35 with registers of their own
constexpr int numMeterChannels = 64;  // 128..255
constexpr int numRtaBands = 30;
constexpr uint16_t rtaRightBandsStart = 700;

/** One named register or range of registers. */
struct RegisterInfo
{
    const char* name;
    uint16_t first, last;
};

/** The map as data: every named register with the addresses it covers, in address order. */
constexpr RegisterInfo registerTable[] = {
    { "REG_MODEL", REG_MODEL, REG_MODEL },
    { "REG_TRIM", REG_TRIM, REG_TRIM },
    { "REG_CLOCK", REG_CLOCK, REG_CLOCK },
    { "REG_STATUS_5", REG_STATUS_5, REG_STATUS_5 },
    { "REG_MODEL_VARIANT", REG_MODEL_VARIANT, REG_MODEL_VARIANT },
    { "REG_FW_DATE_LO", REG_FW_DATE_LO, REG_FW_DATE_LO },
    { "REG_FW_DATE_HI", REG_FW_DATE_HI, REG_FW_DATE_HI },
    { "REG_FW_VERSION_LO", REG_FW_VERSION_LO, REG_FW_VERSION_LO },
    { "REG_FW_VERSION_HI", REG_FW_VERSION_HI, REG_FW_VERSION_HI },
    { "REG_SERIAL_0", REG_SERIAL_0, REG_SERIAL_0 },
    { "REG_SERIAL_1", REG_SERIAL_1, REG_SERIAL_1 },
    { "REG_SERIAL_2", REG_SERIAL_2, REG_SERIAL_2 },
    { "REG_SERIAL_3", REG_SERIAL_3, REG_SERIAL_3 },
    { "REG_XBAY_KIND", REG_XBAY_KIND, REG_XBAY_KIND },
    { "REG_XBAY_VERSION", REG_XBAY_VERSION, REG_XBAY_VERSION },
    { "REG_XBAY_BOARD", REG_XBAY_BOARD, REG_XBAY_BOARD },
    { "REG_XBAY_STATUS", REG_XBAY_STATUS, REG_XBAY_STATUS },
    { "REG_XBAY_VERSION_LO", REG_XBAY_VERSION_LO, REG_XBAY_VERSION_LO },
    { "REG_RTA_SOURCE", REG_RTA_SOURCE, REG_RTA_SOURCE },
    { "REG_HOST_MODE", REG_HOST_MODE, REG_HOST_MODE },
    { "REG_XBAY_SERIAL_0", REG_XBAY_SERIAL_0, REG_XBAY_SERIAL_0 },
    { "REG_XBAY_SERIAL_1", REG_XBAY_SERIAL_1, REG_XBAY_SERIAL_1 },
    { "REG_XBAY_SERIAL_2", REG_XBAY_SERIAL_2, REG_XBAY_SERIAL_2 },
    { "REG_XBAY_SERIAL_3", REG_XBAY_SERIAL_3, REG_XBAY_SERIAL_3 },
    { "REG_MONITOR_LEVEL", REG_MONITOR_LEVEL, REG_MONITOR_LEVEL },
    { "REG_PHONES_LEVEL", REG_PHONES_LEVEL, REG_PHONES_LEVEL },
    { "REG_DIGITAL_IO", REG_DIGITAL_IO, REG_DIGITAL_IO },
    { "REG_ADAPTER_FLAGS", REG_ADAPTER_FLAGS, REG_ADAPTER_FLAGS },
    { "REG_ROUTING_FLAGS", REG_ROUTING_FLAGS, REG_ROUTING_FLAGS },
    { "REG_RATE_CODES", REG_RATE_CODES, REG_RATE_CODES + 1 },
    { "REG_METERS", REG_METERS, REG_METERS + 2 * numMeterChannels - 1 },
    { "REG_MIX_MUTE", REG_MIX_MUTE, REG_MIX_MUTE + 4 * numMixOutputs - 1 },
    { "REG_MIX_BITS_B", REG_MIX_BITS_B, REG_MIX_BITS_B + 4 * numMixOutputs - 1 },
    { "REG_OUT_VOLUME", REG_OUT_VOLUME, REG_OUT_VOLUME + numMixOutputs - 1 },
    { "REG_OUT_MUTE", REG_OUT_MUTE, REG_OUT_MUTE + numMixOutputs / 8 - 1 },
    { "REG_OUT_VOLUME", 548, 549 },
    { "REG_OUT_MUTE_HI", REG_OUT_MUTE_HI, REG_OUT_MUTE_HI },
    { "REG_OUTPUT_GROUPS", REG_OUTPUT_GROUPS, REG_OUTPUT_GROUPS },
    { "REG_OUT_DIM_HI", REG_OUT_DIM_HI, REG_OUT_DIM_HI },
    { "REG_OUT_BITS", REG_OUT_BITS, REG_OUT_BITS + 1 },
    { "REG_OUT_VOLUME", 556, 557 },
    { "REG_FILTERS", REG_FILTERS, REG_FILTERS },
    { "REG_OUT_DIM", REG_OUT_DIM, REG_OUT_DIM + numMixOutputs / 8 - 1 },
    { "REG_RTA_BANDS", REG_RTA_BANDS, REG_RTA_BANDS + 2 * numRtaBands - 1 },
    { "REG_RTA_BANDS", rtaRightBandsStart, rtaRightBandsStart + 2 * numRtaBands - 1 },
    { "REG_MIX_VOLUME", REG_MIX_VOLUME, REG_MIX_VOLUME + numMixOutputs * numMixInputs - 1 },
};

/** A block of registers the host asks for in one read request. */
struct RegisterBlock
{
    uint16_t first, last;
};

constexpr RegisterBlock identityBlock { 1, 31 };
constexpr RegisterBlock statusBlock { 32, 127 };
constexpr RegisterBlock fullStatusBlock { 0, 127 }; // re-read after "Restore Defaults"
constexpr RegisterBlock mixerBlocks[] = { { 256, 511 }, { 512, 575 }, { 1024, 2047 } };

namespace detail
{
    constexpr bool tableIsOrderedAndDisjoint()
    {
        for (const auto& r : registerTable)
            if (r.first > r.last || r.last >= registerSpaceSize)
                return false;
        for (std::size_t i = 1; i < sizeof (registerTable) / sizeof (registerTable[0]); ++i)
            if (registerTable[i].first <= registerTable[i - 1].last)
                return false;
        return true;
    }

    constexpr bool isCoveredBy (const RegisterInfo& r, RegisterBlock b) { return r.first >= b.first && r.last <= b.last; }

    /** Every named register lies in a block the host reads (or in the meter blocks the device sends). */
    constexpr bool everyRegisterIsRead()
    {
        for (const auto& r : registerTable)
        {
            bool covered = isCoveredBy (r, identityBlock) || isCoveredBy (r, statusBlock);
            for (auto b : mixerBlocks)
                covered = covered || isCoveredBy (r, b);
            const bool sentByDevice = (r.first >= REG_METERS && r.last < 256) || (r.first >= REG_RTA_BANDS && r.last < rtaRightBandsStart + 2 * numRtaBands);
            if (! covered && ! sentByDevice)
                return false;
        }
        return true;
    }
} // namespace detail

static_assert (detail::tableIsOrderedAndDisjoint(), "register ranges must not overlap");
static_assert (detail::everyRegisterIsRead(), "a named register lies outside every block read");
static_assert (REG_METERS + 2 * numMeterChannels == 256, "meter block ends where the mixer mutes start");
static_assert (REG_MIX_VOLUME + numMixOutputs * numMixInputs == 2048, "crosspoint volumes fill 1024..2047");
static_assert (REG_RTA_BANDS + 2 * numRtaBands <= rtaRightBandsStart, "left and right RTA bands are disjoint");
} // namespace tavo
