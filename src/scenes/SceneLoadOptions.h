#pragma once

#include "devices/values/DeviceValues.h"

#include <juce_core/juce_core.h>

#include <optional>

/** How a scene is applied: which of its groups, whether a rising level ramps, and whether only
    what would change is shown. The preview dialog, tavoctl and the control service share it. */
namespace scenes
{
/** A scene's values grouped as the device pages show them. */
enum class Group : uint8_t
{
    clock,     // clock source, sample rate, SynchroLock
    inputs,    // the trims and the ADC filter
    digitalIo, // digital input, SRC, optical out
    mixer,     // every source's gain and mute on every output pair
    outputs,   // volumes, analog levels, mutes, dims and the DAC filter
    groups,    // output groups and their members
    analyser   // the pair the analyser measures
};
constexpr int numGroups = 7;

/** "clock", "inputs", "digital-io", "mixer", "outputs", "groups", "analyser": the names the
    command line takes. */
const char* groupName (Group group);
/** "Clock", "Inputs and trims", ...: the dialog's headings. */
const char* groupTitle (Group group);
/** The group a value belongs to. */
Group groupOf (tavo::values::ValueRef ref);

/** A set of groups, one bit each. */
using GroupSet = juce::uint32;
constexpr GroupSet allGroups = (1u << numGroups) - 1;
constexpr GroupSet bitOf (Group group) { return 1u << (int) group; }
constexpr bool contains (GroupSet set, Group group) { return (set & bitOf (group)) != 0; }

/** The groups a comma-separated list names ("clock,mixer,outputs"; spaces and case do not
    matter); nothing, with error set, when a name is unknown or the list is empty. */
std::optional<GroupSet> parseGroups (const juce::String& list, juce::String& error);

/** Every group name, comma-separated, for help and error texts. */
juce::String groupNames();

struct LoadOptions
{
    GroupSet groups = allGroups; // --only
    bool ramp = true;            // --ramp, --no-ramp
    bool dryRun = false;         // --dry-run
};
} // namespace scenes
