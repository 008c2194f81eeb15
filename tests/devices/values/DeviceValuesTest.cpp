/*
 * Exercises the layer that presents device settings as named values with a text form. A name goes
 * through find to a ValueRef, which then serves to parse and format text, to list registers, and
 * to read or write the device object. Results are checked against a simulated converter: its wire
 * record shows which registers a write reached, and a fresh read shows what was kept. The way
 * back, from a register change to the values it touches, is tested last.
 */
#include "devices/values/DeviceValues.h"

#include "OpenedDevice.h"

#include <gtest/gtest.h>

using namespace tavo::values;

namespace
{
/** Reads the value's registers again from the converter, so the text comes from its answer. */
void readBack (OpenedDevice& d, ValueRef ref)
{
    // Registers are asked for one at a time. A failing ASSERT leaves just this helper, so the
    // calling test goes on.
    for (const auto& span : registersOf (ref))
        ASSERT_TRUE (d.device.WaitForResponse (span.address, span.address)) << span.address;
}

std::set<int> addressesOf (ValueRef ref)
{
    // A set compares directly with the registers from the wire record, whatever the order of
    // writing.
    std::set<int> addresses;
    for (const auto& span : registersOf (ref))
        addresses.insert (span.address);
    return addresses;
}
} // namespace

TEST (DeviceValues, EachRowWrittenByNameWritesExactlyItsRegistersAndReadsBackAsText)
{
    struct Case
    {
        const char* name;
        const char* set;      // the text written
        const char* readBack; // the text read back from the converter
    };
    // Parsing is more lenient than formatting: "96k" comes back as "96000 Hz", and "-3, 100R" as
    // "-3.0 dB, 100R".
    const Case cases[] = {
        { "clock source", "word clock", "Word Clock" },
        { "sample rate", "96k", "96000 Hz" },
        { "SynchroLock", "on", "on" },
        { "Line In trim", "+4dBV", "+4dBV" },
        { "Line Out trim", "+18dBu", "+18dBu" },
        { "digital input", "AES", "AES" },
        { "SRC", "off", "off" },
        { "optical out", "ADAT", "ADAT" },
        { "digital I/O", "0x0A", "0x0A: SPDIF Opt, SRC off, optical out ADAT" },
        { "analyser source", "Play 01+02", "Play 01+02" },
        { "Line In L -> Monitor Out", "-6 dB, 64L", "-6.0 dB, 64L" },
        { "line in l->monitor out", "-3, 100R", "-3.0 dB, 100R" },
        { "Digital In R -> Monitor Out R", "-12", "-12.0 dB" },
        { "Play 01 -> Record 01 mute", "on", "on" },
        { "Line Out L volume", "-20.5 dB", "-20.5 dB" },
        { "Monitor Out level", "-30", "-30.0 dB" },
        { "Phones level", "off", "off" },
        { "Monitor Out R mute", "on", "on" },
        { "Group B R dim", "on", "on" },
        { "Monitor Out in Group B", "on", "on" },
        { "output groups", "Group A", "Group A" },
        { "ADC filter", "Linear Phase - Apodizing", "Linear Phase - Apodizing" },
        { "DAC filter", "minimum phase slow rolloff", "Minimum Phase - Slow Rolloff" },
    };

    // Collects the families that got through all the steps, so adding a family to the table needs
    // a row in cases as well.
    std::set<Family> covered;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new device for each row keeps the writes of earlier rows out of the wire record and
        // the registers.
        OpenedDevice d;
        ASSERT_TRUE (d.opened);

        const auto ref = find (c.name);
        ASSERT_TRUE (ref.has_value());
        EXPECT_TRUE (exists (*ref, d.device));
        const auto value = parse (*ref, c.set);
        ASSERT_TRUE (value.has_value()) << c.set;

        EXPECT_TRUE (write (*ref, d.device, *value));
        // The match is exact: one register too many fails just like one too few.
        EXPECT_EQ (d.writtenRegisters(), addressesOf (*ref)) << simlinks::heard (*d.sim).joinIntoString ("; ");

        readBack (d, *ref);
        EXPECT_EQ (text (*ref, read (*ref, d.device)), c.readBack);
        covered.insert (ref->family);
    }
    EXPECT_EQ ((int) covered.size(), numFamilies) << "a row of the table has no case";
}

TEST (DeviceValues, EveryValueOfADeviceIsFoundByItsNameAndItsTextReadsBackAsTheSameValue)
{
    for (const bool adat : { false, true })
    {
        OpenedDevice d ([adat] (tavo::sim::SimulatedDevice& s)
                        { s.setRegister (REG_DIGITAL_IO, adat ? 0x08 : 0x00); });
        // Each value listed here has to survive three round trips: name to reference, tag to
        // reference, and text to value.
        const auto all = allValues (d.device);
        std::set<int> tags;
        for (const auto ref : all)
        {
            const auto name = nameOf (ref, adat);
            SCOPED_TRACE (name.toStdString());
            EXPECT_EQ (find (name), std::optional (ref));
            // "Line In L -> Monitor Out", for example, is looked up as "LINEINL->MONITOROUT".
            EXPECT_EQ (find (name.toUpperCase().replace (" ", "")), std::optional (ref)) << "case and spaces do not matter";
            EXPECT_GT (registersOf (ref).count, 0);
            EXPECT_EQ (ValueRef::fromTag (ref.tag()), ref);
            tags.insert (ref.tag());

            const auto value = read (ref, d.device);
            EXPECT_EQ (parse (ref, text (ref, value)), std::optional (value)) << text (ref, value);
        }
        // Tags must be unique: two values sharing one would make the set smaller than the list.
        EXPECT_EQ (tags.size(), all.size());
        // Every source strip (28) into every output pair with a mix of its own that the optical
        // mode shows: ADAT mode shows all 16, S/PDIF mode hides ADAT Out 5+6 and 7+8.
        EXPECT_EQ (std::count_if (all.begin(), all.end(), [] (ValueRef r) { return r.family == Family::mix; }), (adat ? 16 : 14) * 28);
    }
}

TEST (DeviceValues, WhatADeviceHasFollowsItsModelCardAndOutputs)
{
    struct Case
    {
        const char* description;
        std::function<void (tavo::sim::SimulatedDevice&)> setUp;
        const char* name;
        bool expected;
    };
    // The revision goes into the upper four bits, so board (3) stores 0x30. setUp runs before the
    // device is opened, so the open already meets this state.
    const auto board = [] (int revision)
    { return [revision] (tavo::sim::SimulatedDevice& s) { s.setRegister (REG_FW_VERSION_HI, (uint8_t) (revision << 4)); }; };
    // Rows with an empty setUp keep the state that OpenedDevice prepares, which is S/PDIF mode.
    const Case cases[] = {
        { "a current Tavo has filters", {}, "ADC filter", true },
        { "an older one has none", board (3), "ADC filter", false },
        { "an older one has no groups", board (3), "output groups", false },
        { "nor Group A outputs", board (3), "Group A L volume", false },
        { "it has the mixer", board (3), "Line In L -> Monitor Out", true },
        { "no phones, no phones level", [] (tavo::sim::SimulatedDevice& s) { s.setRegister (REG_ROUTING_FLAGS, 0); }, "Phones level", false },
        { "nor phones volume", [] (tavo::sim::SimulatedDevice& s) { s.setRegister (REG_ROUTING_FLAGS, 0); }, "Phones L volume", false },
        { "the monitor level stays", [] (tavo::sim::SimulatedDevice& s) { s.setRegister (REG_ROUTING_FLAGS, 0); }, "Monitor Out level", true },
        { "S/PDIF mode hides ADAT Out 5+6", {}, "Line In L -> ADAT Out 5+6", false },
        { "ADAT mode shows it", [] (tavo::sim::SimulatedDevice& s) { s.setRegister (REG_DIGITAL_IO, 0x08); }, "Line In L -> ADAT Out 5+6", true },
    };
    for (const auto& c : cases)
    {
        OpenedDevice d (c.setUp);
        const auto ref = find (c.name);
        // The lookup takes no device, so a name is found even when this device lacks the value. It
        // is exists that tells the difference.
        ASSERT_TRUE (ref.has_value()) << c.description;
        EXPECT_EQ (exists (*ref, d.device), c.expected) << c.description;
    }
}

TEST (DeviceValues, NamesThatMeanNoValueFindNothing)
{
    // These are near misses. A volume belongs to one side, so "Line Out L volume" is found but
    // "Monitor Out volume" is not, and words left over after a full name are refused.
    for (const auto* name : { "", "clock", "Monitor Out volume", "Line In -> Monitor Out", "Line In L -> Group A", "Line Out level",
                              "Line In L -> Monitor Out mute", "Record 01 in Group A", "Monitor Out L volume extra" })
        EXPECT_FALSE (find (name).has_value()) << name;
}

TEST (DeviceValues, AWriteReachesTheRegisterChangeThatNamesItsValueOnly)
{
    const auto ref = *find ("digital input");
    // 0x05 and 0x04 differ in bit 0 alone. That touches the digital input and the value covering
    // the whole register, but not SRC or optical out, which live in the same register.
    const tavo::RegisterChange change { REG_DIGITAL_IO, 0x05, 0x04, tavo::ChangeOrigin::write };
    EXPECT_EQ (valuesChangedBy (change), (std::vector<ValueRef> { ref, *find ("digital I/O") }));
    // Bits 0 and 7 differ, so a single register change names two mutes. The comparison also fixes
    // their order.
    const tavo::RegisterChange mutes { (uint16_t) (REG_MIX_MUTE + 4), 0x00, 0x81, tavo::ChangeOrigin::deviceAnswer };
    EXPECT_EQ (valuesChangedBy (mutes), (std::vector<ValueRef> { *find ("Line In L -> Line Out R mute"), *find ("Digital In R -> Line Out R mute") }));
}
