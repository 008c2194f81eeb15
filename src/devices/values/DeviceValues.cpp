// The table's rows, the values' names and the registers each occupies.
#include "devices/values/DeviceValues.h"

#include "devices/protocol/AdapterCodes.h"
#include "devices/protocol/ChannelNames.h"
#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/HardwareMenuCodes.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/NameMatching.h"
#include "devices/protocol/RegisterAddresses.h"
#include "devices/protocol/RegisterNames.h"
#include "devices/protocol/TrimCodes.h"

#include <algorithm>
#include <array>

namespace tavo::values
{
namespace
{
    constexpr int numOutputPairs = numMixOutputs / 2;
    constexpr int numGroupPairs = 8;
    constexpr int monitorChannel = 4, phonesChannel = 2;
    constexpr int numDigitalInputs = 3;

    // Holds the limits of each family and how many indices it has. Titles in angle brackets are
    // patterns: nameOf builds those names itself, and find compares titles just for rows with a
    // count of 1. Level and gain limits are in tenths.
    constexpr Row table[numFamilies] = {
        { Family::clockSource, "clock source", Kind::choice, 1, 0, numClockSources - 1, 1 },
        { Family::sampleRate, "sample rate", Kind::choice, 1, 0, numSampleRates - 1, 1 },
        { Family::synchroLock, "SynchroLock", Kind::toggle, 1, 0, 1, 1 },
        { Family::lineInTrim, "Line In trim", Kind::choice, 1, 0, numTrims - 1, 1 },
        { Family::lineOutTrim, "Line Out trim", Kind::choice, 1, 0, numTrims - 1, 1 },
        { Family::digitalInput, "digital input", Kind::choice, 1, 0, numDigitalInputs - 1, 1 },
        { Family::srcMode, "SRC", Kind::toggle, 1, 0, 1, 1 },
        { Family::opticalOut, "optical out", Kind::choice, 1, 0, 1, 1 },
        { Family::digitalIo, "digital I/O", Kind::byte, 1, 0, 255, 1 },
        { Family::analyserSource, "analyser source", Kind::byte, 1, 0, 63, 1 },
        { Family::mix, "<source> -> <output pair>", Kind::mix, numOutputPairs * numMixInputs, levelOffTenths, mixGainMaxTenths, 5 },
        { Family::mixMute, "<source> -> <output> mute", Kind::toggle, numMixOutputs * numMixInputs, 0, 1, 1 },
        { Family::outputVolume, "<output> volume", Kind::level, numOutputChannels, levelOffTenths, 0, 5 },
        { Family::analogLevel, "<Monitor Out|Phones> level", Kind::level, 2, levelOffTenths, 0, 5 },
        { Family::outputMute, "<output> mute", Kind::toggle, numOutputChannels, 0, 1, 1 },
        { Family::outputDim, "<output> dim", Kind::toggle, numOutputChannels, 0, 1, 1 },
        { Family::groupMember, "<output pair> in Group <A|B>", Kind::toggle, 2 * numGroupPairs, 0, 1, 1 },
        { Family::outputGroups, "output groups", Kind::choice, 1, 0, 2, 1 },
        { Family::adcFilter, "ADC filter", Kind::choice, 1, 0, numFilters - 1, 1 },
        { Family::dacFilter, "DAC filter", Kind::choice, 1, 0, numFilters - 1, 1 },
    };

    // rowOf uses the enum value as the index, so a row out of place would give another family's
    // limits; this check turns that into a build error.
    constexpr bool tableIsInFamilyOrder()
    {
        for (int i = 0; i < numFamilies; ++i)
            if ((int) table[i].family != i)
                return false;
        return true;
    }
    static_assert (tableIsInFamilyOrder(), "one row per family, in the enum's order");

    /** The bits a field occupies, from its setter: what writing changes of a register. */
    template <typename Setter>
    constexpr uint8_t fieldMask (Setter with, int cleared)
    {
        // The setter writes zeros into 0xFF, and the bits that turned zero are the mask.
        // withLineInTrim (0xFF, -1) writes code 0 and gives 0xF0, so the mask is 0x0F. The cleared
        // argument must produce zero bits: index 0 would write code 7, give 0xF7 and shrink the
        // mask to 0x08.
        return (uint8_t) ~with ((uint8_t) 0xFF, cleared);
    }

    // A channel that has a name in just one optical mode keeps that name in the other, so its
    // values are not left nameless.
    juce::String outputName (int channel, bool adatMode)
    {
        const auto name = outputChannelName (channel, adatMode);
        return name.isNotEmpty() ? name : outputChannelName (channel, ! adatMode);
    }

    /** The text before a squeezed suffix, or nothing when the text does not end with it. */
    std::optional<juce::String> before (const juce::String& squeezed, const char* suffix)
    {
        // A suffix with nothing before it is refused too: "mute" alone names no output.
        if (! squeezed.endsWith (suffix) || squeezed.length() == (int) strlen (suffix))
            return {};
        return squeezed.dropLastCharacters ((int) strlen (suffix));
    }

    // Splits at the first ">" and strips a trailing "mute" from the output before looking up both
    // names. The source must be one channel. Two output channels mean the whole pair and one means
    // a single side, so channel 5 becomes the right part of the pair at 4. A mute needs exactly
    // one, because mutes are kept per output channel.
    std::optional<ValueRef> findMix (const juce::String& squeezed)
    {
        const auto source = squeezed.upToFirstOccurrenceOf (">", false, false);
        auto output = squeezed.fromFirstOccurrenceOf (">", false, false);
        const auto muteOf = before (output, "mute");
        if (muteOf)
            output = *muteOf;

        const auto sources = sourceChannelsNamed (source);
        const auto outputs = outputChannelsNamed (output);
        if (sources.size() != 1 || outputs.empty() || outputs.front() >= numMixOutputs)
            return {};
        if (muteOf)
            return outputs.size() == 1 ? std::optional (mixMuteValue (outputs.front(), sources.front())) : std::nullopt;
        if (outputs.size() == 2)
            return mixValue (outputs.front(), sources.front());
        const int o = outputs.front();
        return mixValue (o & ~1, sources.front(), (o & 1) != 0 ? Part::right : Part::left);
    }
} // namespace

// A family outside the enum is clamped to the first or last row, so the reference stays within the
// table.
const Row& rowOf (Family family) { return table[juce::jlimit (0, numFamilies - 1, (int) family)]; }

ValueRef mixValue (int outputLeftChannel, int sourceChannel, Part part)
{
    // Integer division turns the left channel into a pair number: channel 4 with source 3 gives 2
    // * numMixInputs + 3. An odd channel falls into the pair of the channel before it.
    return { Family::mix, (outputLeftChannel / 2) * numMixInputs + sourceChannel, part };
}

ValueRef mixMuteValue (int outputChannel, int sourceChannel) { return { Family::mixMute, outputChannel * numMixInputs + sourceChannel }; }
ValueRef outputValue (Family family, int outputChannel) { return { family, outputChannel }; }
std::optional<ValueRef> analogLevelValue (int outputChannel)
{
    // Channels are told apart by register address: one without an analog level gives nothing, and
    // the indices 0 and 1 match those in registersOf.
    const auto address = analogLevelAddress (outputChannel);
    if (address == noRegister)
        return {};
    return ValueRef { Family::analogLevel, address == REG_PHONES_LEVEL ? 1 : 0 };
}
// The mask keeps a pair number from spilling into the next group's indices; group 1, pair 3 is
// index 11.
ValueRef groupMemberValue (int group, int pair) { return { Family::groupMember, group * numGroupPairs + (pair & 7) }; }

// Families with a count of 1 use the table's title; the others are put together from channel
// names. Index 11 of groupMember is pair 3 of the second group, so it names the pair starting at
// channel 6 in Group B.
juce::String nameOf (ValueRef ref, bool adatMode)
{
    const int i = ref.index;
    switch (ref.family)
    {
        case Family::mix:
        {
            const int left = 2 * (i / numMixInputs);
            const auto source = sourceChannelName (i % numMixInputs);
            if (ref.part == Part::whole)
                return source + " -> " + outputPairName (left, adatMode);
            return source + " -> " + outputName (left + (ref.part == Part::right ? 1 : 0), adatMode);
        }
        case Family::mixMute:
            return sourceChannelName (i % numMixInputs) + " -> " + outputName (i / numMixInputs, adatMode) + " mute";
        case Family::outputVolume:
            return outputName (i, adatMode) + " volume";
        case Family::outputMute:
            return outputName (i, adatMode) + " mute";
        case Family::outputDim:
            return outputName (i, adatMode) + " dim";
        case Family::analogLevel:
            return outputPairName (i == 0 ? monitorChannel : phonesChannel, adatMode) + " level";
        case Family::groupMember:
            return outputPairName (2 * (i % numGroupPairs), adatMode) + " in Group " + (i < numGroupPairs ? "A" : "B");
        default:
            return rowOf (ref.family).title;
    }
}

std::optional<ValueRef> find (const juce::String& name)
{
    const auto squeezed = squeezedName (name);
    if (squeezed.isEmpty())
        return {};

    for (const auto& row : table)
        if (row.count == 1 && squeezedName (row.title) == squeezed)
            return ValueRef { row.family, 0 };

    // This must come before the suffix tests, because the name of a mix mute also ends in "mute"
    // and would be looked up as a plain output. Once a branch here or below matches, its answer is
    // final, even when it is empty.
    if (squeezed.containsChar ('>'))
        return findMix (squeezed);

    // "<output> volume|mute|dim" names one output channel.
    for (auto [suffix, family] : { std::pair ("volume", Family::outputVolume), std::pair ("mute", Family::outputMute), std::pair ("dim", Family::outputDim) })
        if (const auto output = before (squeezed, suffix))
        {
            const auto channels = outputChannelsNamed (*output);
            return channels.size() == 1 ? std::optional (outputValue (family, channels.front())) : std::nullopt;
        }

    if (const auto output = before (squeezed, "level"))
    {
        const auto channels = outputChannelsNamed (*output);
        // The analog levels belong to a pair, so a single channel is refused here, the reverse of
        // volume, mute and dim.
        return channels.size() == 2 ? analogLevelValue (channels.front()) : std::nullopt;
    }

    for (int group = 0; group < 2; ++group)
        if (const auto pair = before (squeezed, group == 0 ? "ingroupa" : "ingroupb"))
        {
            const auto channels = outputChannelsNamed (*pair);
            // The limit keeps the pair within the eight of a group: left channel 14 is pair 7, and
            // 16 is refused.
            if (channels.size() == 2 && channels.front() < 2 * numGroupPairs)
                return groupMemberValue (group, channels.front() / 2);
            return {};
        }
    return {};
}

// Tells which bits hold a value, without asking a device. Fields that share a byte get their mask
// from their own setter, and a count of 0 marks a value with no register.
Registers registersOf (ValueRef ref)
{
    const int i = ref.index;
    const auto bitOf = [] (RegisterBit bit)
    { return Registers { { RegisterSpan { bit.address, bit.mask } }, bit.isValid() ? 1 : 0 }; };
    const auto byteOf = [] (uint16_t address, uint8_t mask = 0xFF)
    { return Registers { { RegisterSpan { address, mask } }, address != noRegister ? 1 : 0 }; };

    switch (ref.family)
    {
        case Family::clockSource:
            return byteOf (REG_CLOCK, fieldMask (withClockCode, 0));
        case Family::sampleRate:
            return byteOf (REG_CLOCK, fieldMask (withRateIndex, 0));
        case Family::synchroLock:
            return byteOf (REG_CLOCK, fieldMask (withSynchroLock, false));
        case Family::lineInTrim:
            return byteOf (REG_TRIM, fieldMask (withLineInTrim, -1));
        case Family::lineOutTrim:
            return byteOf (REG_TRIM, fieldMask (withLineOutTrim, -1));
        case Family::digitalInput:
            return byteOf (REG_DIGITAL_IO, fieldMask (withDigitalInput, 0));
        case Family::srcMode:
            return byteOf (REG_DIGITAL_IO, fieldMask (withSrcMode, false));
        case Family::opticalOut:
            return byteOf (REG_DIGITAL_IO, fieldMask (withOpticalOutAdat, false));
        case Family::digitalIo:
            return byteOf (REG_DIGITAL_IO);
        case Family::analyserSource:
            return byteOf (REG_RTA_SOURCE);
        case Family::mix:
        {
            const int left = 2 * (i / numMixInputs), source = i % numMixInputs;
            if (ref.part != Part::whole)
                return byteOf (mixVolumeAddress (left + (ref.part == Part::right ? 1 : 0), source));
            Registers r;
            r.spans[0] = { mixVolumeAddress (left, source), 0xFF };
            r.spans[1] = { mixVolumeAddress (left + 1, source), 0xFF };
            // Both spans are filled first, and a count of 0 discards them when the right channel
            // is no crosspoint.
            r.count = isMixCrosspoint (left + 1, source) ? 2 : 0;
            return r;
        }
        case Family::mixMute:
            return bitOf (mixMuteBit (i / numMixInputs, i % numMixInputs));
        case Family::outputVolume:
            return byteOf (outputVolumeAddress (i));
        case Family::analogLevel:
            return byteOf (i == 0 ? REG_MONITOR_LEVEL : REG_PHONES_LEVEL);
        case Family::outputMute:
            return bitOf (outputMuteBit (i));
        case Family::outputDim:
            return bitOf (outputDimBit (i));
        case Family::groupMember:
            return bitOf (outputGroupBit (i / numGroupPairs, i % numGroupPairs));
        case Family::outputGroups:
            // Covers the same two bits that withGroupsChoice changes when the value is written.
            return byteOf (REG_OUTPUT_GROUPS, groupAEnabledBit | groupsABEnabledBit);
        case Family::adcFilter:
            // Built the other way round from fieldMask: these are the bits that writing 7 sets in
            // a zero byte.
            return byteOf (REG_FILTERS, (uint8_t) withAdcFilter (0, 7));
        case Family::dacFilter:
            return byteOf (REG_FILTERS, (uint8_t) withDacFilter (0, 7));
    }
    return {};
}

namespace
{
    /** Which values (whole) occupy each register, with the bits: built once from registersOf. */
    struct Occupant
    {
        ValueRef ref;
        uint8_t mask;
    };

    const std::vector<std::vector<Occupant>>& occupants()
    {
        // Built on the first call and shared after that; C++ makes other threads wait while it is
        // initialised. It cannot go stale because registersOf depends on the ref alone. A register
        // can have several occupants: the digital I/O byte holds three separate fields and is also
        // a value as a whole.
        static const auto byAddress = []
        {
            std::vector<std::vector<Occupant>> v ((size_t) registerSpaceSize);
            for (const auto& row : table)
                for (int i = 0; i < row.count; ++i)
                {
                    const ValueRef ref { row.family, i };
                    for (const auto& span : registersOf (ref))
                        v[span.address].push_back ({ ref, span.mask });
                }
            return v;
        }();
        return byAddress;
    }
} // namespace

// The XOR leaves the bits that differ, and a value is reported when its mask meets one of them. A
// trim byte going from 0x07 to 0x0A gives 0x0D, which meets the Line In mask 0x0F but not the Line
// Out mask 0xF0. Equal bytes give an empty list. The address must be below registerSpaceSize, and
// values that a device lacks are not filtered out here.
std::vector<ValueRef> valuesChangedBy (const RegisterChange& change)
{
    std::vector<ValueRef> refs;
    const auto changed = (uint8_t) (change.before ^ change.after);
    for (const auto& o : occupants()[change.address])
        if ((o.mask & changed) != 0)
            refs.push_back (o.ref);
    return refs;
}

// Values keep the order of their first change, and repeats are dropped: a whole mix whose two
// gains both change appears a single time.
std::vector<ValueRef> valuesChangedBy (const RegisterTransaction& transaction)
{
    std::vector<ValueRef> refs;
    for (const auto& change : transaction.changes)
        for (const auto& ref : valuesChangedBy (change))
            if (std::find (refs.begin(), refs.end(), ref) == refs.end())
                refs.push_back (ref);
    return refs;
}

// -65 reads "-6.5", while levels at or under levelOffTenths read "off".
juce::String readoutText (int tenths)
{
    if (tenths <= levelOffTenths)
        return "off";
    return juce::String::formatted ("%2.1f", tenths / 10.0);
}

juce::String choiceName (Family family, int index)
{
    // The range test guards the direct array accesses below, names[index] and filterNames[index].
    // An empty result is what text replaces with "unknown", or with "none" for the digital input.
    if (rowOf (family).kind != Kind::choice || index < rowOf (family).minimum || index > rowOf (family).maximum)
        return {};
    switch (family)
    {
        case Family::clockSource:
            return clockSourceName (index);
        case Family::sampleRate:
            return juce::String (sampleRateForIndex (index)) + " Hz";
        case Family::lineInTrim:
        case Family::lineOutTrim:
            return trimName (index);
        case Family::digitalInput:
            return digitalInName (index);
        case Family::opticalOut:
            return index == 1 ? "ADAT" : "SPDIF";
        case Family::outputGroups:
        {
            constexpr const char* names[] = { "off", "Group A", "Groups A+B" };
            return names[index];
        }
        case Family::adcFilter:
        case Family::dacFilter:
            return filterNames[index];
        default:
            return {};
    }
}
} // namespace tavo::values
