// clock, volume, mute and mix: the everyday changes, by the routing page's names.
#include "cli/Commands.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/ChannelNames.h"
#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterAddresses.h"
#include "devices/protocol/RegisterNames.h"
#include "files/StrictNumbers.h"

#include <set>

namespace tavo::cli
{
namespace
{
    /** Rate index of "48000", "48k", "44.1kHz"; -1 when the text is no rate. */
    int rateIndexOfText (const juce::String& text)
    {
        auto t = text.trim().toLowerCase();
        if (t.endsWith ("hz"))
            t = t.dropLastCharacters (2);
        const bool kilo = t.endsWith ("k");
        const auto number = parseDecimal (kilo ? t.dropLastCharacters (1) : t);
        if (! number)
            return -1;
        const double hz = *number * (kilo ? 1000.0 : 1.0);
        for (int i = 0; i < numSampleRates; ++i)
            if (std::abs (hz - sampleRates[i]) < 1.0)
                return i;
        return -1;
    }

    juce::String lockState (const AdapterStatus& status)
    {
        if (status.locked)
            return "locked";
        if (status.outOfRange)
            return "out of range";
        return status.lockProgress != 0 ? "locking" : "not locked";
    }

    int showClock (CommandContext& c)
    {
        auto& d = c.device;
        const int source = d.GetClockSource();
        const auto hz = sampleRateForIndex (d.GetSampleRate());
        const bool synchroLock = d.GetSynchroLock();
        const auto state = lockState (d.GetAdapterStatus());

        auto* o = new juce::DynamicObject();
        o->setProperty ("source", source == noClockIndex ? juce::var() : juce::var (clockSourceName (source)));
        o->setProperty ("rate", (int) hz);
        o->setProperty ("synchrolock", synchroLock);
        o->setProperty ("state", state);
        c.print (juce::var (o), juce::String ("clock ") + (source == noClockIndex ? "unknown" : clockSourceName (source)) + ", " + juce::String (hz) + " Hz, SynchroLock " + (synchroLock ? "on" : "off") + ", " + state + "\n");
        return exitDone;
    }

    /** The channels an OUTPUT or SOURCE argument names, or a usage error printed. */
    std::vector<int> channelsOf (CommandContext& c, const juce::String& text, bool output, int& code)
    {
        auto channels = output ? outputChannelsNamed (text) : sourceChannelsNamed (text);
        if (channels.empty())
        {
            const auto guess = output ? closestOutputName (text) : closestSourceName (text);
            code = c.fail (exitUsage, juce::String ("unknown ") + (output ? "output" : "source") + " \"" + text + "\"" + (guess.isEmpty() ? juce::String() : "; did you mean \"" + guess + "\"?"));
        }
        return channels;
    }

    juce::String outputName (CommandContext& c, int channel)
    {
        const auto name = outputChannelName (channel, c.device.IsOpticalOutAdat());
        return name.isNotEmpty() ? name : "output " + juce::String (channel);
    }

    juce::String sourceName (int channel)
    {
        const auto name = sourceChannelName (channel);
        return name.isNotEmpty() ? name : "source " + juce::String (channel);
    }

    juce::var dbJson (int tenths) { return tenths <= levelOffTenths ? juce::var() : juce::var (tenths / 10.0); }

    bool readOrFail (CommandContext& c, int first, int last, int& code)
    {
        const auto result = c.session.read (first, last);
        if (result == Session::Wait::done)
            return true;
        code = c.waitFailed (result);
        return false;
    }

    bool write (CommandContext& c, bool sent, int& code)
    {
        if (! sent)
            code = c.fail (exitNoDevice, "could not send to the converter");
        return sent;
    }

    std::vector<int> unique (std::vector<int> v)
    {
        std::sort (v.begin(), v.end());
        v.erase (std::unique (v.begin(), v.end()), v.end());
        return v;
    }
} // namespace

int runClock (CommandContext& c)
{
    int code = exitDone;
    if (! readOrFail (c, 1, 127, code))
        return code;
    if (c.inv.arguments.isEmpty())
        return showClock (c);

    // The last word may be a rate; the words before it name the source ("Word Clock" with or without quotes).
    auto words = c.inv.arguments;
    int rate = rateIndexOfText (words[words.size() - 1]);
    if (rate >= 0)
        words.remove (words.size() - 1);
    int source = -1;
    if (! words.isEmpty())
    {
        source = clockSourceIndexOf (words.joinIntoString (" "));
        if (source < 0)
            return c.fail (exitUsage, "unknown clock \"" + words.joinIntoString (" ") + "\"; use Internal, \"Word Clock\", \"Digital In\", \"ADAT In\", XBay, or a rate 44100 .. 192000");
    }

    auto& d = c.device;
    bool registerWritten = false;
    if (source >= 0)
    {
        if (! d.OffersClockSource (source))
            return c.fail (exitRefused, "the converter has no card in its expansion bay that can be its clock");
        if (! d.SetClockSource (source))
            return c.fail (exitRefused, "the converter's clock source cannot be changed (a card in its expansion bay sets it)");
        registerWritten = true;
    }
    if (rate >= 0)
    {
        if (! d.SetSampleRate (rate))
            return c.fail (exitRefused, "the converter refused the sample rate " + juce::String (sampleRateForIndex (rate)) + " Hz");
        registerWritten = registerWritten || ! d.HasUsbCard(); // a USB card's rate goes through its driver
    }
    if (registerWritten && ! c.confirm ({ REG_CLOCK }, code))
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
    const bool analog = byName && ! c.inv.digital && analogLevelAddress (channels.front()) != noRegister;

    if (! readOrFail (c, 40, 41, code) || ! readOrFail (c, 512, 575, code))
        return code;

    if (args.size() == 2)
    {
        const auto tenths = parseTenthsOfDb (args[1]);
        if (! tenths || *tenths > 0 || *tenths < levelOffTenths)
            return c.fail (exitUsage, "a volume is -96..0 dB or off, not \"" + args[1] + "\"");

        std::vector<int> written;
        for (int ch : channels)
        {
            const bool sent = analog ? c.device.SetAnalogVolume (ch, *tenths) : c.device.SetOutputVolume (ch, *tenths);
            if (! write (c, sent, code))
                return code;
            written.push_back (analog ? analogLevelAddress (ch) : outputVolumeAddress (ch));
        }
        if (! c.confirm (unique (written), code))
            return code;
    }

    juce::Array<juce::var> list;
    juce::String text;
    for (int ch : channels)
    {
        const int address = analog ? analogLevelAddress (ch) : outputVolumeAddress (ch);
        const auto value = c.device.GetRegister (address);
        const int tenths = analog ? analogLevelTenths (value) : volumeCodeTenths (value);
        auto* o = new juce::DynamicObject();
        o->setProperty ("output", outputName (c, ch));
        o->setProperty ("channel", ch);
        o->setProperty ("db", dbJson (tenths));
        o->setProperty ("analog", analog);
        list.add (juce::var (o));
        text << outputName (c, ch) << ": " << tenthsText (tenths) << (analog ? " (analog)" : "") << "\n";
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
    if (! readOrFail (c, 544, 575, code))
        return code;

    if (args.size() == 2)
    {
        const auto word = args[1].trim().toLowerCase();
        if (word != "on" && word != "off")
            return c.fail (exitUsage, "mute takes on or off, not \"" + args[1] + "\"");
        std::vector<int> written;
        for (int ch : channels)
        {
            if (! write (c, c.device.SetOutputMute (ch, word == "on"), code))
                return code;
            written.push_back (outputMuteBit (ch).address);
        }
        if (! c.confirm (unique (written), code))
            return code;
    }

    juce::Array<juce::var> list;
    juce::String text;
    for (int ch : channels)
    {
        const bool muted = c.device.GetOutputMute (ch);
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
    if (outputs.front() >= numMixOutputs)
        return c.fail (exitUsage, args[0] + " has no mix of its own");
    const auto sources = channelsOf (c, args[1], false, code);
    if (sources.empty())
        return code;

    for (int o : outputs)
        if (! readOrFail (c, mixVolumeAddress (o, 0), mixVolumeAddress (o, numMixInputs - 1), code))
            return code;
    if (! readOrFail (c, REG_MIX_MUTE, REG_MIX_MUTE + 4 * numMixOutputs - 1, code))
        return code;

    if (args.size() >= 3)
    {
        const auto tenths = parseTenthsOfDb (args[2]);
        if (! tenths || *tenths > mixGainMaxTenths || *tenths < levelOffTenths)
            return c.fail (exitUsage, "a mix level is -96..+12 dB or off, not \"" + args[2] + "\"");

        std::optional<int> pan;
        if (args.size() == 4)
        {
            pan = parseInteger (args[3]);
            if (! pan || std::abs (*pan) > 128)
                return c.fail (exitUsage, "PAN runs from -128 (left) to 128 (right), not \"" + args[3] + "\"");
        }

        std::vector<int> written;
        for (size_t j = 0; j < sources.size(); ++j)
        {
            // A pair moves as a linked pair: the right source mirrors the left one's pan.
            const int stripPan = sources.size() == 2 ? (j == 0 ? pan.value_or (-128) : -pan.value_or (-128)) : pan.value_or (0);
            const auto gains = panGains (*tenths, outputs.size() == 2 ? stripPan : 0);
            const int k = sources[j];
            if (! write (c, c.device.SetMixGain (outputs[0], k, gains.left), code))
                return code;
            written.push_back (mixVolumeAddress (outputs[0], k));
            if (outputs.size() == 2)
            {
                if (! write (c, c.device.SetMixGain (outputs[1], k, gains.right), code))
                    return code;
                written.push_back (mixVolumeAddress (outputs[1], k));
            }
        }
        if (! c.confirm (written, code))
            return code;
    }

    juce::Array<juce::var> list;
    juce::String text;
    for (int k : sources)
        for (int o : outputs)
        {
            const int tenths = c.device.GetMixGain (o, k);
            const bool muted = c.device.GetMixMute (o, k);
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("output", outputName (c, o));
            entry->setProperty ("source", sourceName (k));
            entry->setProperty ("db", dbJson (tenths));
            entry->setProperty ("muted", muted);
            list.add (juce::var (entry));
            text << sourceName (k) << " -> " << outputName (c, o) << ": " << tenthsText (tenths) << (muted ? " (muted)" : "") << "\n";
        }
    c.print (juce::var (list), text);
    return exitDone;
}
} // namespace tavo::cli
