#pragma once

#include "devices/manager/DeviceManager.h"
#include "scenes/SceneLoader.h"

#include <functional>
#include <memory>
#include <vector>

namespace scenes
{
/** Where every scene load of the program runs, whoever starts it (the window, the control
    service): a converter has at most one load whose levels still rise. A newer load on a
    converter first ends the older one's ramp where it got to (lower than the older scene's level,
    never higher) and is then worked out from the converter as that leaves it, so two ramps never
    write one output in turns. The owners' clocks call tick(); ticked by several, a ramp still
    steps only when its time has come. Each load is one undo step from a scene. */
class LoadRunner : private DeviceManager::DeviceListener
{
public:
    /** What the one who starts a load hears of it. */
    struct Hooks
    {
        /** Who the hooks belong to, for release(). */
        const void* owner = nullptr;
        /** Wraps every call that writes the load's registers (to say who is writing). */
        std::function<void (const std::function<void()>& write)> writing;
        /** The load is over: its levels are up, or its ramp was cut short (a newer load on the
            converter, the converter went; see Page::cutShort). Called from the next tick(),
            never from inside start(). */
        std::function<void (SceneLoader& load)> finished;
    };

    explicit LoadRunner (DeviceManager& devices);
    /** What still ramps stays where it got to. */
    ~LoadRunner() override;

    /** Ends whatever ramps on the targets' converters, then makes the load from the converters
        as they are and starts it (SceneLoader::start: the backups, then the writes). A dry run
        writes nothing and stops no ramp. The load, or nullptr with result saying why when a
        backup could not be written (then nothing was written). */
    std::shared_ptr<SceneLoader> start (const std::vector<SceneLoader::Target>& targets, const LoadOptions& options, const juce::String& stepName,
                                        const juce::String& version, const juce::File& backupFolder, Hooks hooks, juce::Result& result);

    /** The next step of every ramp due; the owners of the loads that are over are told. */
    void tick();

    /** Ends the ramps on the converter where they got to. */
    void stop (const CMidiDevice& device);

    /** The owner goes: its loads run on unheard. */
    void release (const void* owner);

    /** The load whose registers are being written now (inside start, tick or stop), or nullptr. */
    const SceneLoader* writingNow() const noexcept { return writing; }

private:
    struct Running
    {
        std::shared_ptr<SceneLoader> load;
        Hooks hooks;
    };

    void deviceDeactivating (CMidiDevice& device) override;
    /** Calls what writes the load's registers, as its owner wraps it. */
    void write (Running& running, const std::function<void()>& call);

    DeviceManager& devices;
    std::vector<std::unique_ptr<Running>> running; // started, not yet heard to be over
    const SceneLoader* writing = nullptr;

    JUCE_DECLARE_NON_COPYABLE (LoadRunner)
};
} // namespace scenes
