/*
 * Carries out planned scene changes on a set of converters and moves their ramps along afterwards.
 * The constructor makes the plans, start() backs up and writes, and repeated calls to tick() raise
 * the remaining levels. The state they share is each page's open transaction: while `step` is set
 * the page is still ramping, and isFinished() is true once no page has one. Closing it goes
 * through finish(), whether the ramp ended, was stopped or the loader is destroyed.
 */
#include "scenes/SceneLoader.h"

#include "devices/protocol/CMidiDevice.h"
#include "platform/MillisecondClock.h"
#include "scenes/SceneBackups.h"

#include <algorithm>

namespace scenes
{
namespace
{
    // A null group leaves the "group" property out, as the ramped levels need.
    juce::var change (const juce::String& name, const char* group, const juce::String& from, const juce::String& to)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("name", name);
        if (group != nullptr)
            o->setProperty ("group", group);
        o->setProperty ("from", from);
        o->setProperty ("to", to);
        return juce::var (o);
    }
} // namespace

SceneLoader::SceneLoader (const std::vector<Target>& targets, const LoadOptions& loadOptions, const juce::String& name)
    : options (loadOptions)
    , stepName (name)
{
    for (const auto& t : targets)
    {
        auto page = std::make_unique<Page>();
        page->target = t;
        page->plan = planPage (*t.page, *t.device);
        pages.push_back (std::move (page));
    }
}

// This can still call endingStep, so whatever that function refers to must outlive the loader.
SceneLoader::~SceneLoader()
{
    for (auto& page : pages)
        finish (*page);
}

juce::Result SceneLoader::start (const juce::String& version, const juce::File& backupFolder)
{
    if (options.dryRun)
        return juce::Result::ok();

    // Every backup before the first write: without its backup no converter is written.
    for (auto& page : pages)
        if (page->plan.count (options.groups) > 0)
            if (const auto saved = writeBackup (*page->target.device, page->target.index, version, backupFolder, &page->backup); saved.failed())
                return saved;

    // Starts only after the loop above has saved every backup, so a failed one returns before any
    // converter is touched.
    for (auto& page : pages)
    {
        // A page with nothing to change in the chosen groups gets no transaction, and `written`
        // stays false.
        if (page->plan.count (options.groups) == 0)
            continue;
        // Opened before apply() so that its writes fall inside the transaction.
        page->step = std::make_unique<CSysExRegisters::Transaction> (*page->target.device, stepName);
        page->ramp = apply (page->plan, *page->target.device, options);
        page->written = true;
        page->started = tavo::millisecondCounter();
        if (page->ramp.isFinished())
            finish (*page);
    }
    return juce::Result::ok();
}

void SceneLoader::tick()
{
    // Read once, so that all pages are judged by the same moment.
    const auto now = tavo::millisecondCounter();
    for (auto& page : pages)
    {
        if (page->step == nullptr)
            continue;
        if (isDue (*page, now))
            page->ramp.step (*page->target.device);
        if (page->ramp.isFinished())
            finish (*page);
    }
}

bool SceneLoader::isDue (const Page& page, juce::uint32 now)
{
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. Due times count from `started`, not from the last step: after 3 steps the next is due at
    // 4 * stepMs, so a late tick does not delay the steps after it.
    return page.step != nullptr && (juce::int32) (now - page.started) >= (page.ramp.getStepsDone() + 1) * Ramp::stepMs;
}

bool SceneLoader::isStepDue() const
{
    const auto now = tavo::millisecondCounter();
    return std::any_of (pages.begin(), pages.end(), [now] (const auto& page) { return isDue (*page, now); });
}

bool SceneLoader::isFinished() const
{
    return std::none_of (pages.begin(), pages.end(), [] (const auto& page) { return page->step != nullptr; });
}

void SceneLoader::stop (const CMidiDevice& device)
{
    for (auto& page : pages)
        if (page->target.device == &device && page->step != nullptr)
        {
            // Set only when levels were still rising; they stay where the last step put them.
            page->cutShort = ! page->ramp.isFinished();
            finish (*page);
        }
}

void SceneLoader::finish (Page& page)
{
    // Ending the transaction makes the apply and its ramp one undo step.
    if (page.step == nullptr)
        return;
    // The callback must call the function it is given, and before it returns, since that function
    // refers to `page`. Until it is called the transaction stays open and isFinished() stays
    // false.
    if (endingStep)
        endingStep (*page.target.device, [&page] { page.step.reset(); });
    else
        page.step.reset();
}

std::vector<int> SceneLoader::registersWritten (const Page& page) const
{
    return page.written ? page.plan.registersWritten (options.groups) : std::vector<int>();
}

juce::var SceneLoader::pageJson (const Page& page) const
{
    const auto& plan = page.plan;
    juce::Array<juce::var> changes;
    for (int g = 0; g < numGroups; ++g)
        for (const auto& c : plan.changes)
            if (c.shown && (int) c.group == g && contains (options.groups, c.group))
                changes.add (change (tavo::values::nameOf (c.ref, plan.adatMode), groupName (c.group), tavo::values::text (c.ref, c.before),
                                     tavo::values::text (c.ref, c.after)));
    // An unmuted output rises from off, so "from" here can differ from the volume listed under the
    // changes.
    juce::Array<juce::var> ramped;
    for (const auto& level : page.ramp.getLevels())
        ramped.add (change (tavo::values::nameOf (level.ref, plan.adatMode), nullptr, tavo::values::text (level.ref, { level.from }),
                            tavo::values::text (level.ref, { level.to })));

    auto* o = new juce::DynamicObject();
    o->setProperty ("device", page.target.index);
    o->setProperty ("written", page.written);
    o->setProperty ("changes", changes);
    // The note may stem from a change of the digital input that the clock follows, so it is
    // reported for the digital I/O group too.
    if (plan.clockNote.isNotEmpty() && (contains (options.groups, Group::clock) || contains (options.groups, Group::digitalIo)))
        o->setProperty ("clock", plan.clockNote);
    o->setProperty ("skipped", juce::var (plan.skipped));
    // The void value becomes null in JSON.
    o->setProperty ("backup", page.backup == juce::File() ? juce::var() : juce::var (page.backup.getFullPathName()));
    o->setProperty ("ramped", ramped);
    return juce::var (o);
}
} // namespace scenes
