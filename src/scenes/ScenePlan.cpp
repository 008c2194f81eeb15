#include "scenes/ScenePlan.h"

#include "devices/protocol/ChannelNames.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterMap.h"
#include "scenes/SceneDocument.h"

#include <algorithm>
#include <map>
#include <set>

namespace scenes
{
namespace
{
using namespace tavo::values;

bool isDigitalIoField (Family f) { return f == Family::digitalInput || f == Family::srcMode || f == Family::opticalOut; }

/** The values the changed registers touch, a mix value as its two crosspoints. */
std::vector<ValueRef> valuesOfChangedRegisters (const uint8_t* before, const uint8_t* after)
{
    std::vector<ValueRef> refs;
    auto add = [&refs] (ValueRef ref)
    {
        if (std::find (refs.begin(), refs.end(), ref) == refs.end())
            refs.push_back (ref);
    };
    for (int a = 0; a < CMidiDevice::imageSize; ++a)
        if (before[a] != after[a])
            for (auto ref : valuesChangedBy (tavo::RegisterChange { (uint16_t) a, before[a], after[a] }))
            {
                if (ref.family == Family::mix && ref.part == Part::whole)
                {
                    add ({ ref.family, ref.index, Part::left });
                    add ({ ref.family, ref.index, Part::right });
                }
                else
                    add (ref);
            }
    return refs;
}

bool isAdat (CMidiDevice& d) { return read ({ Family::opticalOut, 0 }, d).number == 1; }

constexpr int clockDigitalIn = 2;
} // namespace

int Plan::count (Group group) const
{
    return (int) std::count_if (changes.begin(), changes.end(), [group] (const Change& c) { return c.shown && c.group == group; });
}

int Plan::count (GroupSet groups) const
{
    int n = 0;
    for (int g = 0; g < numGroups; ++g)
        if (contains (groups, (Group) g))
            n += count ((Group) g);
    return n;
}

juce::String Plan::lineText (const Change& c, const juce::String& arrow) const
{
    return nameOf (c.ref, adatMode) + " " + text (c.ref, c.before) + " " + arrow + " " + text (c.ref, c.after);
}

juce::String Plan::outputPairOf (const Change& c) const
{
    // A mix value is numbered by output pair, a mix mute by output channel, each times the sources.
    if (c.ref.family == Family::mix)
        return tavo::outputPairName (2 * (c.ref.index / tavo::numMixInputs), adatMode);
    if (c.ref.family == Family::mixMute)
        return tavo::outputPairName ((c.ref.index / tavo::numMixInputs) & ~1, adatMode);
    return {};
}

std::vector<int> Plan::registersWritten (GroupSet groups) const
{
    std::set<int> addresses;
    for (const auto& c : changes)
        if (c.written && contains (groups, c.group))
            for (const auto& span : registersOf (c.ref))
                addresses.insert (span.address);
    return { addresses.begin(), addresses.end() };
}

Plan planPage (const juce::XmlElement& page, CMidiDevice& device)
{
    Plan plan;
    const std::vector<uint8_t> before (device.GetImage(), device.GetImage() + CMidiDevice::imageSize);
    std::vector<uint8_t> after;
    std::vector<Change> candidates;
    {
        CSysExRegisters::DryRun dryRun (device);
        LinkMasks links;
        restorePage (page, &device, links);
        after.assign (device.GetImage(), device.GetImage() + CMidiDevice::imageSize);
        plan.adatMode = isAdat (device);
        // Whether a value exists is asked of the converter as the scene leaves it: the optical
        // mode decides which of channels 8..15 are there.
        for (auto ref : valuesOfChangedRegisters (before.data(), after.data()))
        {
            if (! exists (ref, device))
            {
                plan.skipped.addIfNotAlreadyThere (nameOf (ref, plan.adatMode));
                continue;
            }
            Change c;
            c.ref = ref;
            c.after = read (ref, device);
            c.group = groupOf (ref);
            candidates.push_back (c);
        }
    }

    for (auto& c : candidates)
    {
        // A change of the value's bits, even where both read as the same value (a code the
        // converter holds that reads as the nearest one): the load writes it.
        const auto& spans = registersOf (c.ref);
        if (std::none_of (spans.begin(), spans.end(), [&] (const RegisterSpan& r)
                          { return ((before[r.address] ^ after[r.address]) & r.mask) != 0; }))
            continue;
        c.before = read (c.ref, device);
        c.written = ! isDigitalIoField (c.ref.family);
        plan.changes.push_back (c);
    }

    // The digital I/O byte is written whole and shown by its fields, or whole when none of
    // them changes (a bit no field names).
    const bool fieldShown = std::any_of (plan.changes.begin(), plan.changes.end(), [] (const Change& c) { return isDigitalIoField (c.ref.family); });
    for (auto& c : plan.changes)
        if (c.ref.family == Family::digitalIo)
            c.shown = ! fieldShown;

    // Written group by group, as the pages run: the optical mode before the outputs it names.
    std::stable_sort (plan.changes.begin(), plan.changes.end(), [] (const Change& a, const Change& b) { return a.group < b.group; });

    for (const auto& c : plan.changes)
        if (c.group == Group::clock && plan.clockNote.isEmpty())
            plan.clockNote = "The clock changes: " + plan.lineText (c) + ".";
    if (plan.clockNote.isEmpty() && read ({ Family::clockSource, 0 }, device).number == clockDigitalIn)
        for (const auto& c : plan.changes)
            if (c.ref.family == Family::digitalInput)
                plan.clockNote = "The clock follows the digital input, which changes from " + text (c.ref, c.before) + " to "
                               + text (c.ref, c.after) + ": the clock and sample rate may change.";
    return plan;
}

int Ramp::levelAt (const Level& level, int step)
{
    step = juce::jlimit (0, steps, step);
    return level.from + (level.to - level.from) * step / steps;
}

void Ramp::step (CMidiDevice& device)
{
    if (isFinished())
        return;
    ++stepsDone;
    for (const auto& level : levels)
        write (level.ref, device, { levelAt (level, stepsDone) });
}

Ramp apply (const Plan& plan, CMidiDevice& device, const LoadOptions& options)
{
    Ramp ramp;
    std::vector<const Change*> chosen;
    for (const auto& c : plan.changes)
        if (c.written && contains (options.groups, c.group))
            chosen.push_back (&c);

    if (options.ramp)
    {
        std::map<int, Ramp::Level> rising; // by the value's tag
        for (const auto* c : chosen)
        {
            const auto f = c->ref.family;
            if ((f == Family::outputVolume || f == Family::analogLevel) && c->after.number - c->before.number > Ramp::riseThresholdTenths)
                rising.emplace (c->ref.tag(), Ramp::Level { c->ref, c->before.number, c->after.number });
        }
        for (const auto* c : chosen)
            if (c->ref.family == Family::outputMute && c->before.number != 0 && c->after.number == 0)
            {
                // Unmuted: the output rises from off to its level after the load.
                const auto volume = outputValue (Family::outputVolume, c->ref.index);
                if (! exists (volume, device))
                    continue;
                int to = read (volume, device).number;
                for (const auto* v : chosen)
                    if (v->ref == volume)
                        to = v->after.number;
                if (to > tavo::levelOffTenths)
                    rising[volume.tag()] = { volume, tavo::levelOffTenths, to };
            }
        for (const auto& [tag, level] : rising)
        {
            write (level.ref, device, { level.from });
            ramp.levels.push_back (level);
        }
    }

    for (const auto* c : chosen)
    {
        const bool ramped = std::any_of (ramp.levels.begin(), ramp.levels.end(), [c] (const Ramp::Level& l) { return l.ref == c->ref; });
        if (! ramped)
            write (c->ref, device, c->after);
    }
    return ramp;
}
} // namespace scenes
