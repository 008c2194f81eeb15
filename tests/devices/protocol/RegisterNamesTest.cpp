/*
 * Checks the lookups that turn register addresses, channel numbers and stored bytes into readable
 * text, and typed text back into addresses, channels and bytes. The register tests go from the
 * shape of the table through name lookups and the host-writable flag to values rendered from a
 * local image and parsed from text; the last test does the same for channel names. No link or
 * device takes part: the tests call free functions on constants or on an image of their own, so
 * none depends on another having run first.
 */
#include "devices/protocol/RegisterNames.h"
#include "devices/protocol/ChannelNames.h"
#include "devices/protocol/RegisterAddresses.h"

#include <gtest/gtest.h>

using namespace tavo;

TEST (RegisterNames, TheRunTimeTableIsTheMapItself)
{
    const auto& table = namedRegisters();
    // Must be an ASSERT: the loop indexes registerTable by the size of the run-time table, so a
    // longer run-time table would read past the end of the array.
    ASSERT_EQ (table.size(), std::size (registerTable));
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (table[i].name, registerTable[i].name);
        EXPECT_EQ (table[i].first, registerTable[i].first);
        EXPECT_EQ (table[i].last, registerTable[i].last);
        // An entry has to hold whole values. The 64 meters of two bytes each need 128 registers;
        // an odd count would leave half a value at the end.
        EXPECT_EQ (table[i].registerCount() % table[i].valueSize, 0) << table[i].name;
    }
}

TEST (RegisterNames, NamesResolveToTheAddressesTheDeviceOperationsUse)
{
    // The index counts values, not registers, and runs on through every range that shares the
    // name. REG_OUT_VOLUME 32 is therefore the first value at 548, and REG_METERS 33 lies 66
    // registers after the first meter.
    struct Case
    {
        const char* name;
        int index;
        int address;
    };
    const Case cases[] = {
        { "REG_CLOCK", 0, REG_CLOCK },
        { "clock", 0, REG_CLOCK }, // any case, prefix optional
        { "REG_OUT_VOLUME", 5, outputVolumeAddress (5) },
        { "REG_OUT_VOLUME", 32, outputVolumeAddress (32) }, // the second range: 548
        { "REG_OUT_VOLUME", 35, outputVolumeAddress (35) }, // the third range: 557
        { "REG_MIX_VOLUME", 32 * 3 + 7, mixVolumeAddress (3, 7) },
        { "REG_METERS", 33, meterAddress (33) },       // 16-bit words
        { "REG_RTA_BANDS", 30, rtaBandAddress (1, 0) }, // right bands follow the left ones
        { "REG_RATE_CODES", 0, REG_RATE_CODES },
    };
    for (const auto& c : cases)
    {
        const auto values = valuesOfName (c.name);
        // Guards the element access below; a name that resolves to too few values ends the test
        // instead of reading outside the vector.
        ASSERT_GT ((int) values.size(), c.index) << c.name;
        EXPECT_EQ (values[(size_t) c.index].address, c.address) << c.name << " " << c.index;
        // The way back must find the same table entry, compared by pointer, and the same index.
        // This catches a range whose index restarts at 0 instead of continuing the one before it.
        const auto back = valueAt (c.address);
        EXPECT_EQ (back.reg, values[(size_t) c.index].reg) << c.name;
        EXPECT_EQ (back.index, c.index) << c.name;
    }

    EXPECT_EQ (valuesOfName ("REG_OUT_VOLUME").size(), 36u);
    EXPECT_EQ (valuesOfName ("REG_METERS").size(), 64u);
    // An address without a name gives a null entry, so callers have to test reg before they use
    // it.
    EXPECT_EQ (valueAt (4).reg, nullptr);
    EXPECT_TRUE (valuesOfName ("REG_NOTHING").empty());
    // 548 holds value 32, so 549 is value 33 and the label carries that offset.
    EXPECT_EQ (valueAt (549).label(), "REG_OUT_VOLUME+33");
    EXPECT_EQ (valueAt (REG_CLOCK).label(), "REG_CLOCK");
    // Suggestions tolerate a small typing error, a missing prefix and lower case, but stay empty
    // when nothing is near, so that no unrelated name is offered.
    EXPECT_EQ (closestRegisterName ("REG_CLOCKK"), "REG_CLOCK");
    EXPECT_EQ (closestRegisterName ("mix_volme"), "REG_MIX_VOLUME");
    EXPECT_EQ (closestRegisterName ("frobnicate"), "");
}

TEST (RegisterNames, OnlyTheHostsRegistersAreWritable)
{
    // front() needs a non-empty result, so each name in these two lists must exist in the table; a
    // renamed register has to be renamed here as well.
    for (const char* name : { "REG_MODEL", "REG_SERIAL_0", "REG_XBAY_KIND", "REG_METERS", "REG_ADAPTER_FLAGS", "REG_RATE_CODES" })
        EXPECT_FALSE (valuesOfName (name).front().reg->hostWritable) << name;
    for (const char* name : { "REG_CLOCK", "REG_TRIM", "REG_HOST_MODE", "REG_MONITOR_LEVEL", "REG_OUT_MUTE", "REG_MIX_VOLUME", "REG_FILTERS" })
        EXPECT_TRUE (valuesOfName (name).front().reg->hostWritable) << name;
}

TEST (RegisterNames, ValuesReadAndWriteAsTheirEncoding)
{
    // Starting from zeros matters: meter 1 and address 4 are never set below, yet their texts,
    // -inf dBFS and 0x00, are checked.
    uint8_t image[registerSpaceSize] {};
    image[REG_MODEL] = 49;
    image[REG_CLOCK] = 0x1D;        // Internal, 48 kHz, SynchroLock on
    image[REG_TRIM] = 0x37;         // line in +24dBu, line out +18dBu
    image[REG_MONITOR_LEVEL] = 180; // -6 dB
    image[outputVolumeAddress (0)] = 216;
    image[mixVolumeAddress (0, 0)] = 0; // +12 dB
    image[REG_DIGITAL_IO] = 0x09;       // SPDIF Coax, ADAT out
    image[REG_ADAPTER_FLAGS] = 0x81;
    image[meterAddress (0)] = 0x00;
    image[meterAddress (0) + 1] = 0xC0; // full scale with overload
    image[REG_OUT_MUTE] = 0x05;

    const struct
    {
        int address;
        const char* text;
    } cases[] = {
        { REG_MODEL, "49 (Tavo)" },
        { REG_CLOCK, "Internal, 48000 Hz, SynchroLock on" },
        { REG_TRIM, "line in +24dBu, line out +18dBu" },
        { REG_MONITOR_LEVEL, "-6.0 dB" },
        { outputVolumeAddress (0), "off" },
        { mixVolumeAddress (0, 0), "+12.0 dB" },
        { REG_DIGITAL_IO, "SPDIF Coax, SRC off, optical out ADAT" },
        { REG_ADAPTER_FLAGS, "locked, ADAT in" },
        { meterAddress (0), "0.0 dBFS, clip" },
        { meterAddress (1), "-inf dBFS" },
        { REG_OUT_MUTE, "0b00000101" },
        { 4, "0x00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (describeValue (valueAt (c.address), image), c.text) << c.address;

    // Analog levels rise by half a dB per step from -96 dB: -6 gives (96 - 6) * 2 = 180, and +3 is
    // held at 0 dB, which is 192. Volume codes fall from +12 dB instead: -0.7 gives (12 + 0.7) * 2
    // = 25.4, stored as 25. Levels out of range are clamped, whereas raw numbers out of range are
    // refused.
    const struct
    {
        RegisterEncoding encoding;
        const char* text;
        bool raw;
        int expected; // -1: refused
    } parses[] = {
        { RegisterEncoding::analogLevel, "-6", false, 180 },
        { RegisterEncoding::analogLevel, "-100dB", false, 0 }, // clamped to -96 dB
        { RegisterEncoding::analogLevel, "+3", false, 192 },
        { RegisterEncoding::volumeCode, "off", false, 216 },
        { RegisterEncoding::volumeCode, "-0.7 dB", false, 25 }, // truncated toward zero, as the device expects
        { RegisterEncoding::volumeCode, "30", true, 30 },       // raw: the byte itself
        { RegisterEncoding::raw, "0x1d", false, 0x1D },
        { RegisterEncoding::raw, "0b101", false, 5 },
        { RegisterEncoding::raw, "256", false, -1 },
        { RegisterEncoding::raw, "-1", false, -1 },
        { RegisterEncoding::raw, "0x123", false, -1 },
        { RegisterEncoding::volumeCode, "loud", false, -1 },
        { RegisterEncoding::volumeCode, "1-2", false, -1 },
    };
    for (const auto& p : parses)
    {
        // An empty result becomes -1, which no byte can equal, so a refusal is not mistaken for a
        // valid 0 such as the clamped -100dB.
        const auto v = parseRegisterValue (p.encoding, p.text, p.raw);
        EXPECT_EQ (v ? (int) *v : -1, p.expected) << p.text;
    }
}

TEST (ChannelNames, NamesAreTheRoutingPagesAndLeadToItsChannels)
{
    // Names count from 1 and channels from 0 within each group: Play 01 is source 8, so Play 16 is
    // 23. A pair name gives both channels, a name with a side or a single number gives one, and a
    // bare number is the channel itself. A name from the other direction, such as Line Out among
    // the sources, gives an empty list.
    const struct
    {
        bool output;
        const char* text;
        std::vector<int> channels;
    } cases[] = {
        { false, "Line In", { 0, 1 } },
        { false, "line in r", { 1 } },
        { false, "Digital In", { 6, 7 } },
        { false, "ADAT In 3+4", { 26, 27 } },
        { false, "ADAT In 4", { 27 } },
        { false, "Play 03+04", { 10, 11 } },
        { false, "Play 16", { 23 } },
        { false, "31", { 31 } },
        { false, "32", {} },
        { false, "Line Out", {} },
        { true, "Monitor Out", { 4, 5 } },
        { true, "Phones", { 2, 3 } },
        { true, "SPDIF Coax", { 10, 11 } },
        { true, "ADAT Out 3+4", { 10, 11 } },
        { true, "Record 15+16", { 30, 31 } },
        { true, "Group B", { 34, 35 } },
        { true, "35", { 35 } },
        { true, "36", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.output ? outputChannelsNamed (c.text) : sourceChannelsNamed (c.text), c.channels) << c.text;

    // The flag selects between two namings of the same outputs: channel 9 is SPDIF Opt R without
    // it and ADAT Out 2 with it. Channel 13 has no name when the flag is off.
    EXPECT_EQ (sourceChannelName (8), "Play 01");
    EXPECT_EQ (sourceChannelName (25), "ADAT In 2");
    EXPECT_EQ (outputChannelName (5, false), "Monitor Out R");
    EXPECT_EQ (outputChannelName (9, false), "SPDIF Opt R");
    EXPECT_EQ (outputChannelName (9, true), "ADAT Out 2");
    EXPECT_EQ (outputChannelName (13, false), "");
    EXPECT_EQ (closestOutputName ("Monitor Outt"), "Monitor Out");
    EXPECT_EQ (closestSourceName ("Play 3+4"), "Play 03+04");
}
