/*
 * Sorts device values into the scene's groups and translates between groups, their names and sets
 * of them. A group's number serves both as its place in the names table and as its bit in a
 * GroupSet, so "clock,mixer" parses to bits 0 and 3, which is 1 + 8 = 9.
 */
#include "scenes/SceneLoadOptions.h"

namespace scenes
{
namespace
{
struct GroupNames
{
    const char* name;
    const char* title;
};

// Indexed by the number of the Group, so the entries must stay in the order of the enum; otherwise
// names, titles and parsed bits would refer to the wrong group.
constexpr GroupNames names[numGroups] = {
    { "clock", "Clock" },   { "inputs", "Inputs and trims" }, { "digital-io", "Digital I/O" }, { "mixer", "Mixer" },
    { "outputs", "Outputs" }, { "groups", "Groups" },         { "analyser", "Analyser" },
};
} // namespace

const char* groupName (Group group) { return names[(int) group].name; }
const char* groupTitle (Group group) { return names[(int) group].title; }

Group groupOf (tavo::values::ValueRef ref)
{
    using F = tavo::values::Family;
    // Without a default case a compiler can warn about a family that has no group yet. A value no
    // case matches falls through to the outputs group below.
    switch (ref.family)
    {
        case F::clockSource:
        case F::sampleRate:
        case F::synchroLock: return Group::clock;
        case F::lineInTrim:
        case F::lineOutTrim:
        case F::adcFilter: return Group::inputs;
        case F::digitalInput:
        case F::srcMode:
        case F::opticalOut:
        case F::digitalIo: return Group::digitalIo;
        case F::mix:
        case F::mixMute: return Group::mixer;
        case F::outputVolume:
        case F::analogLevel:
        case F::outputMute:
        case F::outputDim:
        case F::dacFilter: return Group::outputs;
        case F::groupMember:
        case F::outputGroups: return Group::groups;
        case F::analyserSource: return Group::analyser;
    }
    return Group::outputs;
}

std::optional<GroupSet> parseGroups (const juce::String& list, juce::String& error)
{
    GroupSet set = 0;
    for (auto word : juce::StringArray::fromTokens (list, ",", {}))
    {
        // Underscores count as hyphens, so " Digital_IO" becomes "digital-io" and matches.
        word = word.trim().toLowerCase().replaceCharacter ('_', '-');
        // Empty words are passed over, so "clock,,mixer" and a trailing comma are accepted.
        if (word.isEmpty())
            continue;
        bool known = false;
        for (int g = 0; g < numGroups; ++g)
            if (word == names[g].name)
            {
                set |= bitOf ((Group) g);
                known = true;
            }
        // One unknown word rejects the whole list; the bits collected so far are dropped.
        if (! known)
        {
            error = "unknown scene group \"" + word + "\"; the groups are " + groupNames();
            return {};
        }
    }
    // Reached when the list is empty or holds only commas and spaces.
    if (set == 0)
    {
        error = "no scene group named; the groups are " + groupNames();
        return {};
    }
    return set;
}

juce::String groupNames()
{
    juce::StringArray all;
    for (const auto& n : names)
        all.add (n.name);
    return all.joinIntoString (", ");
}
} // namespace scenes
