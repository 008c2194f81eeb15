// The table's values on a device: whether it has them, reading and writing them through the
// device's operations, and their text.
#include "devices/values/DeviceValues.h"

#include "devices/protocol/AdapterCodes.h"
#include "devices/protocol/AnalyserCodes.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/ChannelNames.h"
#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/HardwareMenuCodes.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/NameMatching.h"
#include "devices/protocol/RegisterNames.h"
#include "devices/values/PanLaw.h"
#include "files/StrictNumbers.h"

namespace tavo::values
{
namespace
{
    constexpr int panRange = 128;
    constexpr int groupsOff = 0, groupAOnly = 1, groupsAB = 2; // outputGroups choices

    // Index layout shared with mixValue and mixMuteValue: a mute index is output * numMixInputs +
    // source, a mix index is pair * numMixInputs + source. The quotient is therefore a channel for
    // outputOf but a pair for mixLeftOf, which doubles it to get the left channel. Index
    // numMixInputs + 3 means source 3 on channel 1 for a mute, or on channels 2 and 3 for a mix.
    int outputOf (ValueRef ref) { return ref.index / numMixInputs; }
    int sourceOf (ValueRef ref) { return ref.index % numMixInputs; }
    int mixLeftOf (ValueRef ref) { return 2 * (ref.index / numMixInputs); }
    int analogChannelOf (ValueRef ref) { return ref.index == 0 ? 4 : 2; }

    /** An output channel the routing page shows on this device. */
    bool outputShown (const CMidiDevice& d, int channel)
    {
        // A channel with no name in the current optical mode is hidden, so the answer can change
        // when the optical output switches between ADAT and SPDIF.
        if (outputChannelName (channel, d.IsOpticalOutAdat()).isEmpty())
            return false;
        if (channel == 2 || channel == 3)
            return d.HasPhonesOutput();
        return channel < numMixOutputs || d.SupportsOutputGroups();
    }

    /** A source channel the routing page has a strip for (2..5 have none). */
    bool sourceShown (int channel) { return sourceChannelName (channel).isNotEmpty(); }

    /** The mixer section: a Tavo whose mixer registers (up to 2047) can be reached. */
    bool hasMixer (const CMidiDevice& d) { return d.IsTavo() && d.SupportsLongAddressing(); }

    int groupsChoice (uint8_t groups)
    {
        // Tested first because withGroupsChoice sets the A bit for both choices; testing A first
        // could report A+B as A alone.
        if (groupABTicked (groups))
            return groupsAB;
        return groupATicked (groups) ? groupAOnly : groupsOff;
    }

    // Both enable bits are cleared before the choice is applied, so going from A+B to A drops
    // groupsABEnabledBit while the other bits of the register come through unchanged. A choice
    // outside 0..2 acts as off.
    uint8_t withGroupsChoice (uint8_t groups, int choice)
    {
        const auto cleared = (uint8_t) (groups & ~(groupAEnabledBit | groupsABEnabledBit));
        if (choice == groupAOnly)
            return (uint8_t) (cleared | groupAEnabledBit);
        if (choice == groupsAB)
            return (uint8_t) (cleared | groupAEnabledBit | groupsABEnabledBit);
        return cleared;
    }

    juce::String panText (int pan)
    {
        if (pan == 0)
            return "C";
        return juce::String (std::abs (pan)) + (pan < 0 ? "L" : "R");
    }

    // Accepts C, a side letter or a sign: "64L" and "-64" both give -64, "64R" and "64" both give
    // 64. A sign together with a side letter is refused, because the sign stays among the digits
    // and fails the digit test.
    std::optional<int> parsePan (const juce::String& text)
    {
        const auto t = text.trim().toUpperCase();
        if (t == "C")
            return 0;
        const bool sided = t.endsWithChar ('L') || t.endsWithChar ('R');
        const auto digits = sided ? t.dropLastCharacters (1) : t.trimCharactersAtStart ("+-");
        if (digits.isEmpty() || digits.length() > 3 || ! digits.containsOnly ("0123456789"))
            return {};
        const int magnitude = digits.getIntValue();
        if (magnitude > panRange)
            return {};
        if (sided)
            return t.endsWithChar ('L') ? -magnitude : magnitude;
        return t.startsWithChar ('-') ? -magnitude : magnitude;
    }

    // An input is looked up by the left channel of its pair. When no pair matches, control skips
    // the output branch and ends at the fallback, for example "source 2". Outputs are named as in
    // SPDIF mode, since there is no device here to ask.
    juce::String analyserSourceText (int code)
    {
        const auto s = rtaSourceOf ((uint8_t) code);
        if (s.input)
        {
            for (const auto& pair : sourcePairTable)
                if (pair.leftChannel == s.leftChannel)
                    return pair.name;
        }
        else if (const auto name = outputPairName (s.leftChannel, false); name.isNotEmpty())
            return name;
        return juce::String (s.input ? "source " : "output ") + juce::String (s.leftChannel);
    }

    // A name must stand for two channels, and the code is built from the left one. Sources are
    // tried first, so a name known on both sides is taken as a source. Output pairs past the
    // mixer's outputs are refused.
    std::optional<int> parseAnalyserSource (const juce::String& text)
    {
        const auto sources = sourceChannelsNamed (text);
        if (sources.size() == 2)
            return rtaSourceCode ({ true, sources.front() });
        const auto outputs = outputChannelsNamed (text);
        if (outputs.size() == 2 && outputs.front() < numMixOutputs)
            return rtaSourceCode ({ false, outputs.front() });
        return {};
    }

    // The hex byte stands before the colon because parse reads that part back and ignores the
    // description; 26 starts as "0x1A: ".
    juce::String digitalIoText (int io)
    {
        const int input = digitalInputOf ((uint8_t) io);
        return "0x" + juce::String::toHexString (io).paddedLeft ('0', 2).toUpperCase() + ": "
               + juce::String (input < 3 ? digitalInName (input) : "no digital input") + ", SRC " + (srcModeOf ((uint8_t) io) ? "on" : "off")
               + ", optical out " + (opticalOutIsAdat ((uint8_t) io) ? "ADAT" : "SPDIF");
    }

    std::optional<int> parseByte (const juce::String& text)
    {
        const auto byte = parseRegisterValue (RegisterEncoding::raw, text, true);
        return byte ? std::optional<int> (*byte) : std::nullopt;
    }

    std::optional<int> parseChoice (Family family, const juce::String& text)
    {
        const auto wanted = squeezedName (text);
        const auto& row = rowOf (family);
        for (int i = row.minimum; i <= row.maximum; ++i)
            if (squeezedName (choiceName (family, i)) == wanted)
                return i;
        if (family == Family::sampleRate)
        {
            // "48000", "48k", "44.1kHz"
            auto t = text.trim().toLowerCase();
            // The unit is cut before the test for k, so "44.1khz" becomes "44.1k" and then 44.1 *
            // 1000. The trim removes the space left over from "48000 hz".
            if (t.endsWith ("hz"))
                t = t.dropLastCharacters (2).trim();
            const bool kilo = t.endsWith ("k");
            const auto number = parseDecimal (kilo ? t.dropLastCharacters (1) : t);
            if (! number)
                return {};
            const double hz = *number * (kilo ? 1000.0 : 1.0);
            // The margin of 1 Hz absorbs the rounding of a product such as 44.1 * 1000. A number
            // that matches no listed rate is refused rather than moved to the nearest one.
            for (int i = 0; i < numSampleRates; ++i)
                if (std::abs (hz - sampleRates[i]) < 1.0)
                    return i;
        }
        return {};
    }
} // namespace

// Decides by what the device supports and, for the mix families, by whether both the source and
// the output are shown. A family outside the enum does not exist.
bool exists (ValueRef ref, const CMidiDevice& d)
{
    switch (ref.family)
    {
        case Family::clockSource:
        case Family::sampleRate:
        case Family::synchroLock:
        case Family::lineInTrim:
        case Family::lineOutTrim:
        case Family::digitalInput:
        case Family::srcMode:
        case Family::opticalOut:
        case Family::digitalIo:
            return d.IsTavo();
        case Family::analyserSource:
            return d.IsTavo() && d.SupportsExtendedMode();
        case Family::mix:
            return hasMixer (d) && sourceShown (sourceOf (ref)) && outputShown (d, mixLeftOf (ref));
        case Family::mixMute:
            return hasMixer (d) && sourceShown (sourceOf (ref)) && outputShown (d, outputOf (ref));
        case Family::outputVolume:
        case Family::outputMute:
        case Family::outputDim:
            return hasMixer (d) && outputShown (d, ref.index);
        case Family::analogLevel:
            return d.IsTavo() && (ref.index == 0 || d.HasPhonesOutput());
        case Family::groupMember:
        case Family::outputGroups:
            return d.SupportsOutputGroups();
        case Family::adcFilter:
        case Family::dacFilter:
            return d.IsCurrentTavo();
    }
    return false;
}

// Gives the number in the form that the row's kind uses: toggles as 0 or 1, choices as an index,
// levels in tenths. It does not ask exists, so that is for the caller to do first.
Value read (ValueRef ref, CMidiDevice& d)
{
    const int i = ref.index;
    switch (ref.family)
    {
        case Family::clockSource:
            return { d.GetClockSource() };
        case Family::sampleRate:
            return { d.GetSampleRate() };
        case Family::synchroLock:
            return { d.GetSynchroLock() ? 1 : 0 };
        case Family::lineInTrim:
            return { d.GetLineTrim (0) };
        case Family::lineOutTrim:
            return { d.GetLineTrim (1) };
        case Family::digitalInput:
            return { d.GetDigitalInput() };
        case Family::srcMode:
            return { d.GetSrcMode() ? 1 : 0 };
        case Family::opticalOut:
            return { d.IsOpticalOutAdat() ? 1 : 0 };
        case Family::digitalIo:
            return { d.GetDigitalIo() };
        case Family::analyserSource:
            return { rtaSourceCode (d.GetRtaSource()) };
        case Family::mix:
        {
            // A single part returns that channel's own gain and leaves the pan at its default. The
            // whole value turns the two gains into a fader level and a pan, the counterpart of
            // panGains in write.
            const int left = mixLeftOf (ref), source = sourceOf (ref);
            if (ref.part != Part::whole)
                return { d.GetMixGain (left + (ref.part == Part::right ? 1 : 0), source) };
            const auto shown = faderPan (d.GetMixGain (left, source), d.GetMixGain (left + 1, source));
            return { shown.level, shown.pan };
        }
        case Family::mixMute:
            return { d.GetMixMute (outputOf (ref), sourceOf (ref)) ? 1 : 0 };
        case Family::outputVolume:
            return { d.GetOutputVolume (i) };
        case Family::analogLevel:
            return { d.GetAnalogVolume (analogChannelOf (ref)) };
        case Family::outputMute:
            return { d.GetOutputMute (i) ? 1 : 0 };
        case Family::outputDim:
            return { d.GetOutputDim (i) ? 1 : 0 };
        case Family::groupMember:
            // Eight pairs per group: index 11 is group 1, pair 3.
            return { d.GetOutputGroup (i / 8, i % 8) ? 1 : 0 };
        case Family::outputGroups:
            return { groupsChoice (d.GetOutputGroups()) };
        case Family::adcFilter:
            return { adcFilter (d.GetFilters()) };
        case Family::dacFilter:
            return { dacFilter (d.GetFilters()) };
    }
    return {};
}

bool write (ValueRef ref, CMidiDevice& d, Value v)
{
    const int i = ref.index, n = v.number;
    switch (ref.family)
    {
        case Family::clockSource:
            // The short circuit keeps a source that the device does not offer from being sent.
            return d.OffersClockSource (n) && d.SetClockSource (n);
        case Family::sampleRate:
            return d.SetSampleRate (n);
        case Family::synchroLock:
            return d.SetSynchroLock (n != 0);
        case Family::lineInTrim:
            return d.SetLineTrim (0, n);
        case Family::lineOutTrim:
            return d.SetLineTrim (1, n);
        case Family::digitalInput:
            return d.SetDigitalInput (n);
        case Family::srcMode:
            return d.SetSrcMode (n != 0);
        case Family::opticalOut:
            return d.SetOpticalOutAdat (n != 0);
        case Family::digitalIo:
            return d.SetDigitalIo ((uint8_t) n);
        case Family::analyserSource:
            return d.SetRtaSource (rtaSourceOf ((uint8_t) n));
        case Family::mix:
        {
            const int left = mixLeftOf (ref), source = sourceOf (ref);
            if (ref.part != Part::whole)
                return d.SetMixGain (left + (ref.part == Part::right ? 1 : 0), source, n);
            const auto gains = panGains (n, v.pan);
            // The left result is kept in a variable so that the right gain is sent even when the
            // left one fails. Joining the two calls directly with && would then leave the right
            // channel at its old gain. The result is true when both succeed.
            const bool sentLeft = d.SetMixGain (left, source, gains.left);
            return d.SetMixGain (left + 1, source, gains.right) && sentLeft;
        }
        case Family::mixMute:
            return d.SetMixMute (outputOf (ref), sourceOf (ref), n != 0);
        case Family::outputVolume:
            return d.SetOutputVolume (i, n);
        case Family::analogLevel:
            return d.SetAnalogVolume (analogChannelOf (ref), n);
        case Family::outputMute:
            return d.SetOutputMute (i, n != 0);
        case Family::outputDim:
            return d.SetOutputDim (i, n != 0);
        case Family::groupMember:
            return d.SetOutputGroup (i / 8, i % 8, n != 0);
        case Family::outputGroups:
            // Takes the register's current byte and changes the choice's bits in it, so the other
            // bits are written back as they were. The filter cases below do the same for two
            // fields of one byte.
            return d.SetOutputGroups (withGroupsChoice (d.GetOutputGroups(), n));
        case Family::adcFilter:
            return d.SetFilters (withAdcFilter (d.GetFilters(), n));
        case Family::dacFilter:
            return d.SetFilters (withDacFilter (d.GetFilters(), n));
    }
    return false;
}

juce::String text (ValueRef ref, Value v)
{
    const auto& row = rowOf (ref.family);
    switch (row.kind)
    {
        case Kind::level:
            return tenthsText (v.number);
        case Kind::toggle:
            return v.number != 0 ? "on" : "off";
        case Kind::choice:
        {
            const auto name = choiceName (ref.family, v.number);
            if (name.isNotEmpty())
                return name;
            return ref.family == Family::digitalInput ? "none" : "unknown";
        }
        case Kind::mix:
            // A single channel has no pan, and the pan of a mix that is off is left out. Otherwise
            // both are printed, so a pan of -64 ends the text in ", 64L", a form that parsePan
            // reads.
            if (ref.part != Part::whole || v.number <= levelOffTenths)
                return tenthsText (v.number);
            return tenthsText (v.number) + ", " + panText (v.pan);
        case Kind::byte:
            return ref.family == Family::analyserSource ? analyserSourceText (v.number) : digitalIoText (v.number);
    }
    return {};
}

std::optional<Value> parse (ValueRef ref, const juce::String& textIn)
{
    const auto& row = rowOf (ref.family);
    const auto t = textIn.trim();
    switch (row.kind)
    {
        case Kind::level:
        {
            const auto tenths = parseTenthsOfDb (t);
            if (! tenths || *tenths < row.minimum || *tenths > row.maximum)
                return {};
            return Value { *tenths };
        }
        case Kind::toggle:
        {
            const auto w = t.toLowerCase();
            if (w == "on" || w == "1" || w == "true")
                return Value { 1 };
            if (w == "off" || w == "0" || w == "false")
                return Value { 0 };
            return {};
        }
        case Kind::choice:
            if (const auto index = parseChoice (ref.family, t))
                return Value { *index };
            return {};
        case Kind::mix:
        {
            // "LEVEL" or "LEVEL, PAN" (pan C, 64L, 64R or -128 .. 128)
            const auto levelText = t.upToFirstOccurrenceOf (",", false, false);
            const auto tenths = parseTenthsOfDb (levelText);
            if (! tenths || *tenths < row.minimum || *tenths > row.maximum)
                return {};
            // Without a comma the pan keeps the default of Value. With one, a pan must follow: it
            // is refused for a single channel, and "-6," fails because parsePan finds no digits.
            if (! t.containsChar (','))
                return Value { *tenths };
            if (ref.part != Part::whole)
                return {};
            const auto pan = parsePan (t.fromFirstOccurrenceOf (",", false, false));
            return pan ? std::optional (Value { *tenths, *pan }) : std::nullopt;
        }
        case Kind::byte:
        {
            // Pair names are tried first for the analyser. Failing that, and for digital I/O from
            // the start, the part before the colon is read as a byte. The row limits differ: 64 is
            // too large for the analyser source but valid for digital I/O.
            const auto number = ref.family == Family::analyserSource ? parseAnalyserSource (t) : std::nullopt;
            if (number)
                return Value { *number };
            if (const auto byte = parseByte (t.upToFirstOccurrenceOf (":", false, false)); byte && *byte >= row.minimum && *byte <= row.maximum)
                return Value { *byte };
            return {};
        }
    }
    return {};
}

// Walks the families in enum order and the indices within each, so the order of the list is
// stable. No part is given, so the two channels of a mix do not appear as entries of their own.
std::vector<ValueRef> allValues (const CMidiDevice& device)
{
    std::vector<ValueRef> refs;
    for (int f = 0; f < numFamilies; ++f)
        for (int i = 0; i < rowOf ((Family) f).count; ++i)
            if (const ValueRef ref { (Family) f, i }; exists (ref, device))
                refs.push_back (ref);
    return refs;
}
} // namespace tavo::values
