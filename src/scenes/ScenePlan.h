#pragma once

#include "devices/values/DeviceValues.h"
#include "scenes/SceneLoadOptions.h"

#include <juce_core/juce_core.h>

#include <vector>

class CMidiDevice;

/** What applying a scene page to a converter would change, worked out in a dry run of the
    device (the document's own restore, nothing sent) and told in the value table's names and
    texts; and the apply itself, value by value, so that what is written is what was shown. */
namespace scenes
{
struct Change
{
    tavo::values::ValueRef ref;
    tavo::values::Value before, after;
    Group group = Group::outputs;
    bool shown = true;   // a line of the preview
    bool written = true; // written by the apply: the digital I/O byte is written whole, its
                         // fields (digital input, SRC, optical out) are the lines shown
};

struct Plan
{
    std::vector<Change> changes; // in the order they are written
    juce::StringArray skipped;   // what the scene holds that this converter does not have
    juce::String clockNote;      // said first when the clock or sample rate would change
    bool adatMode = false;       // the optical output's mode after the load, for the names

    /** The lines shown for a group. */
    int count (Group group) const;
    /** Lines shown in the groups of the set. */
    int count (GroupSet groups = allGroups) const;
    /** "Monitor Out L volume -30.0 dB → 0.0 dB" (tavoctl gives "->"). */
    juce::String lineText (const Change& change, const juce::String& arrow = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92"))) const;
    /** The output pair a mixer line belongs to ("Monitor Out"), by which the preview groups
        them; empty for other lines. */
    juce::String outputPairOf (const Change& change) const;
    /** The registers an apply of these groups writes, each once, ascending. */
    std::vector<int> registersWritten (GroupSet groups) const;
};

/** What restoring the page (an element of scenes/SceneDocument.h) would change on the device.
    The image and the listeners end as they were. */
Plan planPage (const juce::XmlElement& page, CMidiDevice& device);

/** A level raised in steps after the apply: from the lower level to the scene's. */
class Ramp
{
public:
    static constexpr int steps = 15;             // rises, one every stepMs
    static constexpr int stepMs = 20;            // 15 x 20 ms: about 300 ms
    static constexpr int riseThresholdTenths = 120; // a level rising by more than 12 dB ramps

    struct Level
    {
        tavo::values::ValueRef ref;
        int from, to; // tenths of a dB
    };

    bool isFinished() const noexcept { return stepsDone >= steps || levels.empty(); }
    int getStepsDone() const noexcept { return stepsDone; }
    const std::vector<Level>& getLevels() const noexcept { return levels; }
    /** The level of each ramped value at this step (0: from, steps: to). */
    static int levelAt (const Level& level, int step);

    /** Writes the next step's levels. */
    void step (CMidiDevice& device);

private:
    friend Ramp apply (const Plan&, CMidiDevice&, const LoadOptions&);
    std::vector<Level> levels;
    int stepsDone = 0;
};

/** Writes the plan's changes of the chosen groups into the device, in the caller's transaction.
    With options.ramp, an output level rising by more than 12 dB, or an output unmuted, is set
    to the lower level (for an unmute, off) before anything else, and the Ramp returned raises
    it; everything else is written at once. */
Ramp apply (const Plan& plan, CMidiDevice& device, const LoadOptions& options);
} // namespace scenes
