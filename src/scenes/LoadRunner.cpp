/*
 * Keeps a list of scene loads that are under way and moves them on. start() puts a load into the
 * list, tick() advances each one and takes out those that are over, and stop() cuts ramps short on
 * one converter. All three reach the load through write(), which notes the load in the writing
 * pointer for the length of the call and lets the owner's hook wrap it.
 */
#include "scenes/LoadRunner.h"

#include "devices/manager/UndoHistory.h"

#include <algorithm>

namespace scenes
{
LoadRunner::LoadRunner (DeviceManager& manager)
    : devices (manager)
{
    devices.addDeviceListener (this);
}

LoadRunner::~LoadRunner()
{
    devices.removeDeviceListener (this);
    running.clear(); // each load ends its steps, unheard
}

std::shared_ptr<SceneLoader> LoadRunner::start (const std::vector<SceneLoader::Target>& targets, const LoadOptions& options,
                                                const juce::String& stepName, const juce::String& version, const juce::File& backupFolder,
                                                Hooks hooks, juce::Result& result)
{
    // The older ramps end first: the new load is worked out from where they leave the levels.
    if (! options.dryRun)
        for (const auto& t : targets)
            stop (*t.device);

    // The load and its hooks are set up before start() runs, because write() already needs the
    // owner's writing hook for the first writes.
    auto entry = std::make_unique<Running>();
    entry->load = std::make_shared<SceneLoader> (targets, options, stepName);
    entry->hooks = std::move (hooks);
    entry->load->endingStep = [this] (CMidiDevice& device, const std::function<void()>& endStep)
    {
        const tavo::UndoHistory::From fromScene (devices.getHistory (&device), tavo::StepOrigin::scene);
        endStep();
    };
    write (*entry, [&] { result = entry->load->start (version, backupFolder); });
    if (result.failed())
        return nullptr;
    // Copied before the move, since entry is null afterwards. A load that is already finished here
    // is listed too, so its owner hears of it from the next tick().
    auto load = entry->load;
    running.push_back (std::move (entry));
    return load;
}

void LoadRunner::tick()
{
    for (auto& r : running)
        if (! r->load->isFinished())
            write (*r, [&r] { r->load->tick(); });

    // Those over leave the list before their owners hear of them: an owner may start another.
    std::vector<std::unique_ptr<Running>> over;
    // Only a step that erases nothing advances the iterator. With A over, B ramping and C over, A
    // and C move to the second list in that order and B stays.
    for (auto it = running.begin(); it != running.end();)
    {
        if ((*it)->load->isFinished())
        {
            over.push_back (std::move (*it));
            it = running.erase (it);
        }
        else
            ++it;
    }
    for (auto& r : over)
        if (r->hooks.finished)
            r->hooks.finished (*r->load);
}

void LoadRunner::stop (const CMidiDevice& device)
{
    for (auto& r : running)
        if (! r->load->isFinished())
            write (*r, [&r, &device] { r->load->stop (device); });
}

void LoadRunner::release (const void* owner)
{
    // Clearing the hooks drops the callbacks but not the load: write() then makes its calls
    // directly, and tick() finds no finished hook to call.
    for (auto& r : running)
        if (r->hooks.owner == owner)
            r->hooks = {};
}

void LoadRunner::deviceDeactivating (CMidiDevice& device)
{
    stop (device);
}

void LoadRunner::write (Running& r, const std::function<void()>& call)
{
    // Puts the earlier value back on return, so a nested write() leaves the outer load marked as
    // the one writing. QuickSlots compares this pointer to tell a recall's own writes from others.
    const juce::ScopedValueSetter<const SceneLoader*> now (writing, r.load.get());
    if (r.hooks.writing)
        r.hooks.writing (call);
    else
        call();
}
} // namespace scenes
