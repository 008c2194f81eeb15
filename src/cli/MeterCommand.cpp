// meters: input and output levels, from the blocks the converter streams to tavoctl's own
// session, or from the meter frames of a running Tavo Remote's control service.
#include "cli/Commands.h"
#include "cli/ServiceClient.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/ChannelNames.h"
#include "devices/protocol/MeterChannels.h"
#include "platform/MillisecondClock.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavo::cli
{
namespace
{
    using Db = std::optional<double>; // dBFS to a tenth; nothing for silence

    struct Meter
    {
        MeterChannel channel;
        int index = 0; // place among the inputs or the outputs, as the service's frames have them
        Db level, peak;
        bool clip = false;
    };

    Db louder (Db a, Db b) { return ! a ? b : ! b ? a : std::max (*a, *b); }

    /** One reading of every meter: its level, and whether it peaked or clipped since the last. */
    void take (std::vector<Meter>& meters, const std::function<Db (const Meter&)>& level, const std::function<Db (const Meter&)>& peak,
               const std::function<bool (const Meter&)>& clipped)
    {
        for (auto& m : meters)
        {
            m.level = level (m);
            m.peak = louder (m.peak, louder (m.level, peak (m)));
            m.clip = m.clip || clipped (m);
        }
    }

    void resetPeaks (std::vector<Meter>& meters)
    {
        for (auto& m : meters)
        {
            m.peak = {};
            m.clip = false;
        }
    }

    juce::String dbText (Db db) { return db ? juce::String (*db, 1) : juce::String ("-inf"); }
    juce::var dbJson (Db db) { return db ? juce::var (*db) : juce::var(); }

    juce::var metersJson (const std::vector<Meter>& meters, bool output)
    {
        juce::Array<juce::var> list;
        for (const auto& m : meters)
            if (m.channel.output == output)
            {
                auto* o = new juce::DynamicObject();
                o->setProperty ("name", m.channel.name);
                o->setProperty ("channel", m.channel.channel);
                o->setProperty ("level_dbfs", dbJson (m.level));
                o->setProperty ("peak_dbfs", dbJson (m.peak));
                o->setProperty ("clip", m.clip);
                list.add (juce::var (o));
            }
        return juce::var (list);
    }

    juce::var readingJson (const std::vector<Meter>& meters, std::optional<double> time)
    {
        auto* o = new juce::DynamicObject();
        if (time)
            o->setProperty ("time", std::round (*time * 1000.0) / 1000.0);
        o->setProperty ("inputs", metersJson (meters, false));
        o->setProperty ("outputs", metersJson (meters, true));
        return juce::var (o);
    }

    juce::String tableText (const std::vector<Meter>& meters)
    {
        juce::String text;
        text << juce::String ("meter").paddedRight (' ', 20) << juce::String ("level").paddedLeft (' ', 7) << juce::String ("peak").paddedLeft (' ', 7) << "  clip\n";
        for (const auto& m : meters)
            text << ((m.channel.output ? "out " : "in  ") + m.channel.name).paddedRight (' ', 20) << dbText (m.level).paddedLeft (' ', 7)
                 << dbText (m.peak).paddedLeft (' ', 7) << (m.clip ? "  CLIP" : "") << "\n";
        return text;
    }

    juce::String lineText (const std::vector<Meter>& meters, double time)
    {
        juce::StringArray parts;
        for (const auto& m : meters)
            parts.add (m.channel.name + " " + dbText (m.level) + " (" + dbText (m.peak) + ")" + (m.clip ? " CLIP" : ""));
        return juce::String (time, 2) + "s  " + parts.joinIntoString (", ") + "\n";
    }

    /** The meters the names choose, in the full list's order per name; nothing (with the usage
        error printed and code set) for a name that is neither a source nor an output. */
    std::optional<std::vector<Meter>> chosenMeters (CommandContext& c, const std::vector<Meter>& all, int& code)
    {
        if (c.inv.arguments.isEmpty())
            return all;
        std::vector<Meter> chosen;
        for (const auto& name : c.inv.arguments)
        {
            const bool isNumber = name.trim().containsOnly ("0123456789");
            const auto sources = isNumber ? std::vector<int>() : sourceChannelsNamed (name);
            const auto outputs = isNumber || ! sources.empty() ? std::vector<int>() : outputChannelsNamed (name);
            if (sources.empty() && outputs.empty())
            {
                auto guess = closestSourceName (name);
                if (guess.isEmpty())
                    guess = closestOutputName (name);
                code = c.fail (exitUsage, "unknown source or output \"" + name + "\"" + (guess.isEmpty() ? juce::String() : "; did you mean \"" + guess + "\"?"));
                return std::nullopt;
            }
            const auto& channels = sources.empty() ? outputs : sources;
            for (const auto& m : all)
                if (m.channel.output == sources.empty() && std::find (channels.begin(), channels.end(), m.channel.channel) != channels.end())
                    chosen.push_back (m);
        }
        return chosen;
    }

    /** Takes the next reading into the meters: false with code set when none came. */
    using Feed = std::function<bool (std::vector<Meter>&, int& code)>;

    /** The blocks the converter streams to this program's session. */
    Feed linkFeed (CommandContext& c)
    {
        return [&c] (std::vector<Meter>& meters, int& code)
        {
            if (const auto result = c.session->nextMeterBlock(); result != Session::Wait::done)
                return (code = c.waitFailed (result)), false;
            auto& device = *c.device;
            const bool outputsOff = device.AreOutputMetersOff();
            const auto silent = [outputsOff] (const Meter& m)
            { return m.channel.output && outputsOff; };
            const auto level = [&] (const Meter& m)
            { return silent (m) ? Db() : meterDbfs (device.GetMeterLevel (m.channel.meter())); };
            take (
                meters, level, [] (const Meter&)
                { return Db(); },
                [&] (const Meter& m)
                { return ! silent (m) && device.IsMeterClipped (m.channel.meter()); });
            return true;
        };
    }

    /** The frames the control service sends, each with the peaks and clips since the last. */
    Feed serviceFeed (CommandContext& c)
    {
        return [&c] (std::vector<Meter>& meters, int& code)
        {
            const auto frame = c.service->nextNotification ("meters", code);
            if (! frame)
                return false;
            const auto at = [&frame] (const char* inputs, const char* outputs, const Meter& m)
            {
                const auto list = (*frame)[m.channel.output ? outputs : inputs];
                return list.isArray() && juce::isPositiveAndBelow (m.index, list.size()) ? list[m.index] : juce::var();
            };
            const auto db = [] (const juce::var& v)
            { return v.isDouble() || v.isInt() || v.isInt64() ? Db ((double) v) : Db(); };
            take (
                meters, [&] (const Meter& m)
                { return db (at ("inputs", "outputs", m)); },
                [&] (const Meter& m)
                { return db (at ("inputPeaks", "outputPeaks", m)); },
                [&] (const Meter& m)
                { return (bool) at ("inputClips", "outputClips", m); });
            return true;
        };
    }

    /** Asks the service for frames as often as it sends them; false with code set when it will not. */
    bool startFrames (CommandContext& c, const std::vector<Meter>& all, int& code)
    {
        auto* params = new juce::DynamicObject();
        params->setProperty ("rate", 30);
        const auto result = c.service->call ("meters", juce::var (params), code);
        if (! result)
            return false;
        // The frames list the meters as this program does; another list is another program's.
        juce::StringArray names;
        for (const auto* list : { "inputs", "outputs" })
            if (const auto* a = (*result)[list].getArray())
                for (const auto& n : *a)
                    names.add (n.toString());
        juce::StringArray ours;
        for (const auto& m : all)
            ours.add (m.channel.name);
        if (names != ours)
            return (code = c.fail (exitNoDevice, "the control service lists other meters than this tavoctl knows")), false;
        return true;
    }
} // namespace

int runMeters (CommandContext& c)
{
    // The optical output's mode names channels 8..15.
    if (int code = exitDone; ! c.converter->fetch ({ { tavo::values::Family::opticalOut } }, code))
        return code;

    std::vector<Meter> all;
    int places[2] = {};
    for (const auto& channel : meterChannels (c.converter->adatMode()))
    {
        Meter m;
        m.channel = channel;
        m.index = places[channel.output ? 1 : 0]++;
        all.push_back (m);
    }
    int code = exitDone;
    auto chosen = chosenMeters (c, all, code);
    if (! chosen)
        return code;
    auto& meters = *chosen;

    if (c.service != nullptr && ! startFrames (c, all, code))
        return code;
    const auto next = c.service != nullptr ? serviceFeed (c) : linkFeed (c);

    const auto start = tavo::millisecondCounter();
    const auto intervalMs = (juce::uint32) (c.inv.intervalSeconds * 1000.0);

    // One reading: the peaks and clips of every block over one interval, the level of the last.
    auto collect = [&]() -> bool
    {
        resetPeaks (meters);
        const auto readingStart = tavo::millisecondCounter();
        do
        {
            if (! next (meters, code))
                return false;
        } while (tavo::millisecondCounter() - readingStart < intervalMs);
        return true;
    };

    if (! c.inv.watch)
    {
        if (! collect())
            return code;
        c.print (readingJson (meters, {}), tableText (meters));
        return exitDone;
    }

    for (;;)
    {
        if (! collect())
            return c.env.stopSignal() != 0 ? exitDone : code; // Ctrl-C is how a watch ends

        const double time = (tavo::millisecondCounter() - start) / 1000.0;
        if (c.inv.json)
            c.out << juce::JSON::toString (readingJson (meters, time), true) << std::endl;
        else
            c.out << lineText (meters, time) << std::flush;
        if (! c.out)
            return exitDone; // the reader went away (a closed pipe)
    }
}
} // namespace tavo::cli
