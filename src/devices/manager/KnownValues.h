#pragma once

#include "devices/values/DeviceValues.h"

#include <juce_core/juce_core.h>

#include <vector>

class CMidiDevice;

/** The last known values of each converter, kept by serial number in the user's state folder so
    that a converter that comes back (after a drop, or in a later run) can be compared with what
    it held: one file per converter, its values by name, written whole and read back through the
    bounded reader. A damaged or hostile copy gives fewer values or none, never a wrong one: an
    entry that is not a value of this converter, or out of its range, is left out. */
namespace tavo::known
{
/** $XDG_STATE_HOME/Vark, else ~/.local/state/Vark. */
juce::File stateFolder();

/** The file of the converter with this serial number in folder. */
juce::File fileFor (const juce::File& folder, uint32_t serial);

/** A file larger than this is refused (every value of a converter takes some 80 kB). */
constexpr juce::int64 maxFileBytes = 1024 * 1024;
/** Entries read at most. */
constexpr int maxEntries = 8192;

/** Writes every value the device has now, whole. */
juce::Result save (CMidiDevice& device, const juce::File& file);

/** A value as the file names it. */
struct Known
{
    juce::String name;
    values::Value value;
};

/** What a file holds: the values, named as in the optical mode the converter had then (the
    names of outputs 8..15 depend on it). */
struct KnownFile
{
    bool adatMode = false;
    std::vector<Known> values;
};

/** The entries of a file, in its order; none with error set when it cannot be read at all. */
KnownFile load (const juce::File& file, juce::String& error);

/** A value the device holds now that differs from the one known: mine (known) and theirs. */
struct Difference
{
    values::ValueRef ref;
    values::Value mine, theirs;
};

/** The values of the device that differ from the known ones, in the table's order. A value the
    file does not name, or names out of its range, is no difference. */
std::vector<Difference> compare (CMidiDevice& device, const KnownFile& known);

/** "Monitor Out L volume -20.0 dB → -6.0 dB, 3 more": the first difference, from what was known
    to what the converter has, and how many more. */
juce::String describe (const std::vector<Difference>& differences, const CMidiDevice& device);
} // namespace tavo::known
