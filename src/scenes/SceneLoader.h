#pragma once

#include "devices/protocol/CSysExRegisters.h"
#include "scenes/ScenePlan.h"

#include <functional>
#include <memory>
#include <vector>

/** The one way a scene is applied to converters, wherever it comes from: the window's preview,
    Revert Last Scene and the quick slots, tavoctl on its own links, the control service. */
namespace scenes
{
/** One scene applied to one or more converters. What each page changes is worked out from the
    converter as it is when the loader is made (read it fresh first); start() writes the backup of
    every converter it will change before the first write (no backup, no apply), then the chosen
    groups, one transaction per converter that stays open while its rising levels ramp, so that
    the load and its ramp are one undo step. The ramp moves when the owner's clock calls tick():
    nothing here waits. */
class SceneLoader
{
public:
    struct Target
    {
        int index; // the converter's place in the list, the scene page's connection
        CMidiDevice* device;
        const juce::XmlElement* page; // read while the loader is made
    };

    /** A converter's part of the load. */
    struct Page
    {
        Target target;
        Plan plan;
        juce::File backup;                                  // written by start(), when it changes anything
        bool written = false;                               // start() wrote its changes
        Ramp ramp;                                          // what still rises
        std::unique_ptr<CSysExRegisters::Transaction> step; // open while it ramps
        juce::uint32 started = 0;
        bool cutShort = false;                              // stopped before its levels were up
    };

    SceneLoader (const std::vector<Target>& targets, const LoadOptions& options, const juce::String& stepName);
    /** What still ramps stays where it got to: lower than the scene's level, never higher. */
    ~SceneLoader();

    /** Writes the backups into the folder, then the changes (a dry run: neither). Failed, with
        why, and nothing written to any converter when a backup cannot be written. */
    juce::Result start (const juce::String& version, const juce::File& backupFolder);

    /** The next step of every ramp whose time has come (at most one step a call, so a level
        never jumps by more); a converter whose ramp is done ends its step. */
    void tick();
    /** Whether tick() has a step to write now. */
    bool isStepDue() const;
    bool isFinished() const;

    /** Ends the converter's ramp where it got to, and its step: it is going away, or something
        else is being applied to it. */
    void stop (const CMidiDevice& device);

    /** Ends a converter's step (the load with its ramp) by calling endStep: the owner wraps it to
        say where the step comes from. Without it the step just ends. Set it before start(). */
    std::function<void (CMidiDevice& device, const std::function<void()>& endStep)> endingStep;

    const std::vector<std::unique_ptr<Page>>& getPages() const noexcept { return pages; }
    const LoadOptions& getOptions() const noexcept { return options; }

    /** The registers start() wrote to the page's converter, each once: to read back. */
    std::vector<int> registersWritten (const Page& page) const;

    /** What the load did (or, in a dry run, would do) on each converter, as the control service
        answers it and tavoctl prints it: {"device", "written", "changes": [{"name", "group",
        "from", "to"}], "skipped": [names], "clock" (when the clock changes), "backup" (a path or
        null), "ramped": [{"name", "from", "to"}]}. */
    juce::var pageJson (const Page& page) const;

private:
    static bool isDue (const Page& page, juce::uint32 now);
    void finish (Page& page);

    std::vector<std::unique_ptr<Page>> pages;
    LoadOptions options;
    juce::String stepName;

    JUCE_DECLARE_NON_COPYABLE (SceneLoader)
};
} // namespace scenes
