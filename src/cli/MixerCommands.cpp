// clock, volume, mute and mix: the everyday changes, by the routing page's names.
#include "cli/Commands.h"

#include "devices/protocol/ChannelNames.h"
#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterMap.h"
#include "devices/protocol/RegisterNames.h"
#include "devices/values/DeviceValues.h"
#include "devices/values/PanLaw.h"
#include "files/StrictNumbers.h"

#include <algorithm>
#include <utility>

namespace tavo::cli
{
namespace
{
    namespace values = tavo::values;
    using values::Family;
    using values::ValueRef;

    const ValueRef clockSourceValue { Family::clockSource };
    const ValueRef sampleRateValue { Family::sampleRate };
    const ValueRef synchroLockValue { Family::synchroLock };

    // Prints from the values the converter object already holds and asks for nothing itself, so
    // runClock must have called fetchClock before this.
    int showClock (CommandContext& c)
    {
        auto& d = *c.converter;
        const int source = d.value (clockSourceValue).number;
        const auto hz = sampleRateForIndex (d.value (sampleRateValue).number);
        const bool synchroLock = d.value (synchroLockValue).number != 0;
        const auto state = d.lockState();

        auto* o = new juce::DynamicObject();
        const auto sourceName = values::choiceName (Family::clockSource, source);
        // An unknown source is null in JSON and "unknown" in the text; the name looked up for
        // noClockIndex is not used.
        o->setProperty ("source", source == noClockIndex ? juce::var() : juce::var (sourceName));
        o->setProperty ("rate", (int) hz);
        o->setProperty ("synchrolock", synchroLock);
        o->setProperty ("state", state);
        c.print (juce::var (o), juce::String ("clock ") + (source == noClockIndex ? "unknown" : sourceName) + ", " + juce::String (hz) + " Hz, SynchroLock " + (synchroLock ? "on" : "off") + ", " + state + "\n");
        return exitDone;
    }

    /** The channels an OUTPUT or SOURCE argument names, or a usage error printed. */
    std::vector<int> channelsOf (CommandContext& c, const juce::String& text, bool output, int& code)
    {
        auto channels = output ? outputChannelsNamed (text) : sourceChannelsNamed (text);
        // An empty result is the only sign of failure for the caller, which then returns the code
        // set here. The guess comes from the same kind of name that was asked for, outputs or
        // sources.
        if (channels.empty())
        {
            const auto guess = output ? closestOutputName (text) : closestSourceName (text);
            code = c.fail (exitUsage, juce::String ("unknown ") + (output ? "output" : "source") + " \"" + text + "\"" + (guess.isEmpty() ? juce::String() : "; did you mean \"" + guess + "\"?"));
        }
        return channels;
    }

    // The name depends on the optical output's mode; a channel without a name still gets a usable
    // label, such as "output 9".
    juce::String outputName (CommandContext& c, int channel)
    {
        const auto name = outputChannelName (channel, c.converter->adatMode());
        return name.isNotEmpty() ? name : "output " + juce::String (channel);
    }

    juce::String sourceName (int channel)
    {
        const auto name = sourceChannelName (channel);
        return name.isNotEmpty() ? name : "source " + juce::String (channel);
    }

    // Levels are whole tenths of a dB: -205 becomes -20.5. At levelOffTenths or below the output
    // is off, which JSON shows as null because it has no minus infinity.
    juce::var dbJson (int tenths) { return tenths <= levelOffTenths ? juce::var() : juce::var (tenths / 10.0); }

    using Changes = std::vector<std::pair<ValueRef, values::Value>>;
} // namespace

int runClock (CommandContext& c)
{
    // The clock state is fetched even when a change follows, since showClock reports all of it
    // afterwards, including the parts the command leaves alone.
    int code = exitDone;
    if (! c.converter->fetchClock (code))
        return code;
    if (c.inv.arguments.isEmpty())
        return showClock (c);

    // The last word may be a rate; the words before it name the source ("Word Clock" with or without quotes).
    auto words = c.inv.arguments;
    // Only the last word is tried as a rate. "Word Clock 48000" gives up its last word and leaves
    // "Word Clock" as the source; a last word that is no rate stays part of the source's name.
    const auto rateValue = values::parse (sampleRateValue, words[words.size() - 1]);
    const int rate = rateValue ? rateValue->number : -1;
    if (rate >= 0)
        words.remove (words.size() - 1);
    // Stays -1 when the rate was the only word, so the source is then left as it is. Words that do
    // name a source but cannot be parsed end the command before anything is written.
    int source = -1;
    if (! words.isEmpty())
    {
        const auto sourceValue = values::parse (clockSourceValue, words.joinIntoString (" "));
        source = sourceValue ? sourceValue->number : -1;
        if (source < 0)
            return c.fail (exitUsage, "unknown clock \"" + words.joinIntoString (" ") + "\"; use Internal, \"Word Clock\", \"Digital In\", \"ADAT In\", XBay, or a rate 44100 .. 192000");
    }

    // Source and rate go out in one change call, the source first; a part that was not given is
    // not in the list.
    Changes changes;
    if (source >= 0)
        changes.push_back ({ clockSourceValue, { source } });
    if (rate >= 0)
        changes.push_back ({ sampleRateValue, { rate } });
    if (! c.converter->change (changes, code))
        return code;
    return showClock (c);
}

int runVolume (CommandContext& c)
{
    const auto& args = c.inv.arguments;
    if (args.isEmpty() || args.size() > 2)
        return c.fail (exitUsage, "usage: tavoctl volume OUTPUT [DB]");

    int code = exitDone;
    const auto channels = channelsOf (c, args[0], true, code);
    if (channels.empty())
        return code;

    // Monitor Out and Phones by name: their analog level, as the routing page starts.
    const bool byName = ! args[0].trim().containsOnly ("0123456789");
    const bool analog = byName && ! c.inv.digital && values::analogLevelValue (channels.front()).has_value();
    // refs runs parallel to channels: refs[j] belongs to channels[j]. The printing loop below
    // relies on that, so an entry must not be dropped from one of them alone.
    std::vector<ValueRef> refs;
    for (int ch : channels)
        refs.push_back (analog ? *values::analogLevelValue (ch) : values::outputValue (Family::outputVolume, ch));

    if (! c.converter->fetch (refs, code))
        return code;

    if (args.size() == 2)
    {
        // The text is turned into tenths, so "-20.5" is checked and written as -205. Unlike a mix
        // level, an output volume cannot go above 0 dB.
        const auto tenths = parseTenthsOfDb (args[1]);
        if (! tenths || *tenths > 0 || *tenths < levelOffTenths)
            return c.fail (exitUsage, "a volume is -96..0 dB or off, not \"" + args[1] + "\"");

        // Both sides of Monitor Out or Phones are one analog level: it is written once.
        Changes changes;
        // For an analog pair both refs are equal, so the second finds the first already in the
        // list and one change remains. Digital channels have a ref each, so a pair gives two
        // changes.
        for (const auto& ref : refs)
            if (std::none_of (changes.begin(), changes.end(), [&ref] (const auto& change)
                              { return change.first == ref; }))
                changes.push_back ({ ref, { *tenths } });
        if (! c.converter->change (changes, code))
            return code;
    }

    juce::Array<juce::var> list;
    juce::String text;
    // Runs with or without a new level, so setting a volume ends with the same report as asking
    // for it. Two sides sharing an analog level still get a line each.
    for (size_t j = 0; j < channels.size(); ++j)
    {
        const int ch = channels[j];
        const int tenths = c.converter->value (refs[j]).number;
        auto* o = new juce::DynamicObject();
        o->setProperty ("output", outputName (c, ch));
        o->setProperty ("channel", ch);
        o->setProperty ("db", dbJson (tenths));
        o->setProperty ("analog", analog);
        list.add (juce::var (o));
        text << outputName (c, ch) << ": " << values::text (refs[j], { tenths }) << (analog ? " (analog)" : "") << "\n";
    }
    c.print (juce::var (list), text);
    return exitDone;
}

int runMute (CommandContext& c)
{
    const auto& args = c.inv.arguments;
    if (args.isEmpty() || args.size() > 2)
        return c.fail (exitUsage, "usage: tavoctl mute OUTPUT [on|off]");

    int code = exitDone;
    const auto channels = channelsOf (c, args[0], true, code);
    if (channels.empty())
        return code;
    // One mute per channel, in the order of channels, because the report below pairs the two lists
    // by index.
    std::vector<ValueRef> refs;
    for (int ch : channels)
        refs.push_back (values::outputValue (Family::outputMute, ch));
    if (! c.converter->fetch (refs, code))
        return code;

    if (args.size() == 2)
    {
        // Case and surrounding blanks do not matter, so " ON" is accepted; other words, such as
        // "1" or "yes", are refused before a change is made.
        const auto word = args[1].trim().toLowerCase();
        if (word != "on" && word != "off")
            return c.fail (exitUsage, "mute takes on or off, not \"" + args[1] + "\"");
        Changes changes;
        // No search for duplicates is needed as in runVolume: these refs carry the channel, so a
        // pair writes both its mutes.
        for (const auto& ref : refs)
            changes.push_back ({ ref, { word == "on" ? 1 : 0 } });
        if (! c.converter->change (changes, code))
            return code;
    }

    juce::Array<juce::var> list;
    juce::String text;
    for (size_t j = 0; j < channels.size(); ++j)
    {
        const int ch = channels[j];
        const bool muted = c.converter->value (refs[j]).number != 0;
        auto* o = new juce::DynamicObject();
        o->setProperty ("output", outputName (c, ch));
        o->setProperty ("channel", ch);
        o->setProperty ("muted", muted);
        list.add (juce::var (o));
        text << outputName (c, ch) << ": " << (muted ? "muted" : "unmuted") << "\n";
    }
    c.print (juce::var (list), text);
    return exitDone;
}

int runMix (CommandContext& c)
{
    const auto& args = c.inv.arguments;
    if (args.size() < 2 || args.size() > 4)
        return c.fail (exitUsage, "usage: tavoctl mix OUTPUT SOURCE [DB [PAN]]");

    int code = exitDone;
    const auto outputs = channelsOf (c, args[0], true, code);
    if (outputs.empty())
        return code;
    // Only channels below numMixOutputs have a mixer. Testing the first is meant for a single
    // output or a pair, which is what a name gives.
    if (outputs.front() >= numMixOutputs)
        return c.fail (exitUsage, args[0] + " has no mix of its own");
    const auto sources = channelsOf (c, args[1], false, code);
    if (sources.empty())
        return code;

    // A pair of outputs is one mix value per source (gain and pan); one output is one side of it.
    const int pairLeft = outputs.front() & ~1;
    // Two outputs are written as a whole pair. A single one is a side chosen by its lowest bit:
    // output 5 is the right side of pair 4, output 4 the left.
    const auto part = outputs.size() == 2 ? values::Part::whole : ((outputs.front() & 1) != 0 ? values::Part::right : values::Part::left);
    // Splits source k into one crosspoint for each output asked for, even when the change is
    // written as a whole pair. Fetching and reporting both use it, so what is printed is what was
    // fetched.
    const auto sidesOf = [&] (int k)
    {
        std::vector<std::pair<int, ValueRef>> sides; // output channel, its crosspoint
        for (int o : outputs)
            sides.push_back ({ o, values::mixValue (pairLeft, k, (o & 1) != 0 ? values::Part::right : values::Part::left) });
        return sides;
    };

    // Holds the level and the mute of each crosspoint. Mutes are addressed by the output channel
    // itself, not by pairLeft and a side.
    std::vector<ValueRef> shown;
    for (int k : sources)
        for (const auto& [o, crosspoint] : sidesOf (k))
            shown.insert (shown.end(), { crosspoint, values::mixMuteValue (o, k) });
    if (! c.converter->fetch (shown, code))
        return code;

    if (args.size() >= 3)
    {
        // Above 0 dB is allowed here, up to mixGainMaxTenths: "+12" is 120 tenths.
        const auto tenths = parseTenthsOfDb (args[2]);
        if (! tenths || *tenths > mixGainMaxTenths || *tenths < levelOffTenths)
            return c.fail (exitUsage, "a mix level is -96..+12 dB or off, not \"" + args[2] + "\"");

        // Left empty when PAN is not given, because the default differs between one source and a
        // pair and is chosen further down.
        std::optional<int> pan;
        if (args.size() == 4)
        {
            pan = parseInteger (args[3]);
            if (! pan || std::abs (*pan) > 128)
                return c.fail (exitUsage, "PAN runs from -128 (left) to 128 (right), not \"" + args[3] + "\"");
        }

        Changes changes;
        // Without PAN, a pair of sources goes hard left and hard right (-128 and 128) and a single
        // source to the centre (0). With PAN 40 the left source gets 40 and the right one -40.
        for (size_t j = 0; j < sources.size(); ++j)
        {
            // A pair moves as a linked pair: the right source mirrors the left one's pan.
            const int stripPan = sources.size() == 2 ? (j == 0 ? pan.value_or (-128) : -pan.value_or (-128)) : pan.value_or (0);
            // The value's form must match part: a whole pair takes gain and pan, one side takes a
            // level alone. stripPan therefore only enters the value when both outputs are written.
            const auto ref = values::mixValue (pairLeft, sources[j], part);
            // One side alone takes the level as the fader sets it (off below its bottom).
            const values::Value value = part == values::Part::whole ? values::Value { *tenths, stripPan } : values::Value { faderLevel (*tenths) };
            changes.push_back ({ ref, value });
        }
        // The changes for both sources go in one call, after the level and pan have passed their
        // checks, so a usage error leaves the mixer untouched.
        if (! c.converter->change (changes, code))
            return code;
    }

    juce::Array<juce::var> list;
    juce::String text;
    // Reports one line for each source and output. A pair written as gain and pan is shown here as
    // its two side levels, so the figures may differ from the level that was typed.
    for (int k : sources)
        for (const auto& [o, crosspoint] : sidesOf (k))
        {
            // The level and the mute are separate values, so a muted crosspoint still shows the
            // level it has, with "(muted)" after it.
            const int tenths = c.converter->value (crosspoint).number;
            const bool muted = c.converter->value (values::mixMuteValue (o, k)).number != 0;
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("output", outputName (c, o));
            entry->setProperty ("source", sourceName (k));
            entry->setProperty ("db", dbJson (tenths));
            entry->setProperty ("muted", muted);
            list.add (juce::var (entry));
            text << sourceName (k) << " -> " << outputName (c, o) << ": " << values::text (crosspoint, { tenths }) << (muted ? " (muted)" : "") << "\n";
        }
    c.print (juce::var (list), text);
    return exitDone;
}
} // namespace tavo::cli
