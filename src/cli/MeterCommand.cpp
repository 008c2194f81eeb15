// meters: input and output levels from the blocks the converter streams.
#include "cli/Commands.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/ChannelNames.h"
#include "devices/protocol/LevelCodes.h"
#include "platform/MillisecondClock.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavo::cli
{
namespace
{
    struct Meter
    {
        juce::String name;
        bool output;
        int channel; // device channel
        uint32_t level = 0, peak = 0;
        bool clip = false;

        int meterChannel() const { return output ? numMixInputs + channel : channel; }
    };

    /** The meters in routing-page order: sources, then outputs (by the optical port's mode). */
    std::vector<Meter> allMeters (bool adatMode)
    {
        std::vector<Meter> meters;
        for (const auto& pair : sourcePairTable)
            for (int side = 0; side < 2; ++side)
                meters.push_back ({ sourceChannelName (pair.leftChannel + side), false, pair.leftChannel + side });
        for (const auto& pair : outputPairTable)
            for (int side = 0; side < 2; ++side)
            {
                const int ch = pair.leftChannel + side;
                const auto name = outputChannelName (ch, adatMode);
                const bool shown = ch < numMixOutputs && name.isNotEmpty() && std::none_of (meters.begin(), meters.end(), [ch] (const Meter& m)
                                                                                            { return m.output && m.channel == ch; });
                if (shown)
                    meters.push_back ({ name, true, ch });
            }
        return meters;
    }

    double dbfs (uint32_t level) { return 20.0 * std::log10 ((double) level / meterFullScale); }
    juce::String dbText (uint32_t level) { return level == 0 ? juce::String ("-inf") : juce::String (dbfs (level), 1); }
    juce::var dbJson (uint32_t level) { return level == 0 ? juce::var() : juce::var (std::round (dbfs (level) * 10.0) / 10.0); }

    /** Takes the current meter words into every meter. */
    void sample (std::vector<Meter>& meters, CMidiDevice& device)
    {
        const bool outputsOff = device.AreOutputMetersOff();
        for (auto& m : meters)
        {
            const bool silent = m.output && outputsOff;
            m.level = silent ? 0 : device.GetMeterLevel (m.meterChannel());
            m.peak = std::max (m.peak, m.level);
            m.clip = m.clip || (! silent && device.IsMeterClipped (m.meterChannel()));
        }
    }

    void resetPeaks (std::vector<Meter>& meters)
    {
        for (auto& m : meters)
        {
            m.peak = 0;
            m.clip = false;
        }
    }

    juce::var metersJson (const std::vector<Meter>& meters, bool output)
    {
        juce::Array<juce::var> list;
        for (const auto& m : meters)
            if (m.output == output)
            {
                auto* o = new juce::DynamicObject();
                o->setProperty ("name", m.name);
                o->setProperty ("channel", m.channel);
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
            text << ((m.output ? "out " : "in  ") + m.name).paddedRight (' ', 20) << dbText (m.level).paddedLeft (' ', 7)
                 << dbText (m.peak).paddedLeft (' ', 7) << (m.clip ? "  CLIP" : "") << "\n";
        return text;
    }

    juce::String lineText (const std::vector<Meter>& meters, double time)
    {
        juce::StringArray parts;
        for (const auto& m : meters)
            parts.add (m.name + " " + dbText (m.level) + " (" + dbText (m.peak) + ")" + (m.clip ? " CLIP" : ""));
        return juce::String (time, 2) + "s  " + parts.joinIntoString (", ") + "\n";
    }
} // namespace

int runMeters (CommandContext& c)
{
    // The optical output's mode names channels 8..15.
    if (int code = exitDone; ! c.readValues ({ { tavo::values::Family::opticalOut } }, code))
        return code;

    auto meters = allMeters (c.device->IsOpticalOutAdat());
    if (! c.inv.arguments.isEmpty())
    {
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
                return c.fail (exitUsage, "unknown source or output \"" + name + "\"" + (guess.isEmpty() ? juce::String() : "; did you mean \"" + guess + "\"?"));
            }
            for (const auto& m : meters)
                if ((! m.output && std::find (sources.begin(), sources.end(), m.channel) != sources.end()) || (m.output && std::find (outputs.begin(), outputs.end(), m.channel) != outputs.end()))
                    chosen.push_back (m);
        }
        meters = chosen;
    }

    const auto start = tavo::millisecondCounter();
    const auto intervalMs = (juce::uint32) (c.inv.intervalSeconds * 1000.0);

    // One reading: the peaks and clips of every block over one interval, the level of the last.
    auto collect = [&]() -> Session::Wait
    {
        resetPeaks (meters);
        const auto readingStart = tavo::millisecondCounter();
        do
        {
            const auto result = c.session->nextMeterBlock();
            if (result != Session::Wait::done)
                return result;
            sample (meters, *c.device);
        } while (tavo::millisecondCounter() - readingStart < intervalMs);
        return Session::Wait::done;
    };

    if (! c.inv.watch)
    {
        if (const auto result = collect(); result != Session::Wait::done)
            return c.waitFailed (result);
        c.print (readingJson (meters, {}), tableText (meters));
        return exitDone;
    }

    for (;;)
    {
        const auto result = collect();
        if (result == Session::Wait::interrupted)
            return exitDone; // Ctrl-C is how a watch ends
        if (result != Session::Wait::done)
            return c.waitFailed (result);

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
