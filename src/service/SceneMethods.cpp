// The control service's scene methods: scene files saved from and loaded into the converters
// through the scene code tavoctl uses on its own links, each converter's registers read fresh
// first; a load backs every converter up first, ramps rising levels in the program's load runner
// (the window's loads run there too) and is confirmed by reading back what it wrote; the quick
// slots are the program's.
#include "service/ServiceClient.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "devices/protocol/RegisterSelection.h"
#include "files/SafeXmlReader.h"
#include "scenes/SceneBackups.h"
#include "scenes/LoadRunner.h"
#include "scenes/QuickSlots.h"
#include "scenes/SceneFiles.h"
#include "scenes/SceneLoader.h"
#include "scenes/SceneSlots.h"
#include "settings/SettingsReaders.h"

namespace tavo::service
{
namespace
{
    using rpc::object;
    using rpc::with;

    juce::var param (const rpc::Request& request, const char* name) { return request.params.getProperty (name, {}); }

    /** The file a scene request names: an absolute path, as this program opens it. */
    std::optional<juce::File> fileOf (const rpc::Request& request)
    {
        const auto path = param (request, "file");
        if (! path.isString() || ! juce::File::isAbsolutePath (path.toString()))
            return std::nullopt;
        return juce::File (path.toString());
    }

    /** The groups a load's "only" names: an array of group names; all without it. */
    std::optional<scenes::GroupSet> groupsOf (const juce::var& only, juce::String& error)
    {
        if (only.isVoid())
            return scenes::allGroups;
        const auto* names = only.getArray();
        if (names == nullptr || names->isEmpty())
            return (error = "only is an array of group names"), std::nullopt;
        juce::StringArray list;
        for (const auto& name : *names)
        {
            if (! name.isString() || name.toString().containsChar (','))
                return (error = "only is an array of group names"), std::nullopt;
            list.add (name.toString());
        }
        return scenes::parseGroups (list.joinIntoString (","), error);
    }

    /** A load's dryRun, ramp and only; false, with error set, when one is of the wrong kind. */
    bool loadOptionsOf (const rpc::Request& request, scenes::LoadOptions& options, juce::String& error)
    {
        const auto dryRun = param (request, "dryRun");
        const auto ramp = param (request, "ramp");
        const auto groups = groupsOf (param (request, "only"), error);
        if (! (dryRun.isVoid() || dryRun.isBool()) || ! (ramp.isVoid() || ramp.isBool()) || ! groups)
            return false;
        options.dryRun = (bool) dryRun;
        options.ramp = ramp.isVoid() || (bool) ramp;
        options.groups = *groups;
        return true;
    }

    /** What a load's optional params are, for its error message. */
    juce::String loadOptionsText (const juce::String& error)
    {
        return "optionally dryRun and ramp (true or false) and only (group names: " + scenes::groupNames() + ")"
             + (error.isNotEmpty() ? ": " + error : juce::String());
    }
} // namespace

/** A scene request's work, one converter after the other (each waits for its reads); a load
    whose levels still rise waits on the service's tick. */
struct ControlService::SceneJob
{
    juce::File file;
    std::unique_ptr<juce::XmlElement> document; // a load's
    std::vector<std::unique_ptr<juce::XmlElement>> slots; // a slot recall's documents, by converter
    juce::String stepName;                       // a load's undo step
    scenes::LoadOptions options;
    scenes::PaneFlags panes;                     // a save's
    scenes::LinkMasks links;
    std::vector<std::pair<int, juce::String>> converters; // index, name in the protocol
    size_t next = 0;
    juce::Array<juce::var> pages;                // the converters the scene has no page for
    std::vector<scenes::SceneLoader::Target> targets; // a load's converters, once read
    std::shared_ptr<scenes::SceneLoader> loader;      // its pages are the document's
    int slot = 0;                                     // a slot recall's slot
};

void ControlService::sceneSave (Client& client, const rpc::Request& request)
{
    const auto file = fileOf (request);
    const auto panes = param (request, "panes");
    const auto links = param (request, "links");
    if (! file || ! (panes.isVoid() || panes.isObject()) || ! (links.isVoid() || links.isObject()))
        return fail (client, request, rpc::invalidParams, "sceneSave takes file, an absolute path, and optionally panes {showAdapter, showXBay} and links {inputs, outputs}");
    if (! file->getParentDirectory().isDirectory())
        return fail (client, request, rpc::invalidParams, "cannot write " + file->getFullPathName() + ": there is no folder " + file->getParentDirectory().getFullPathName());

    auto job = std::make_shared<SceneJob>();
    job->file = *file;
    job->panes.showAdapter = (bool) panes.getProperty ("showAdapter", job->panes.showAdapter);
    job->panes.showXBay = (bool) panes.getProperty ("showXBay", job->panes.showXBay);
    job->links.inputs = (juce::uint32) (juce::int64) links.getProperty ("inputs", (juce::int64) job->links.inputs);
    job->links.outputs = (juce::uint32) (juce::int64) links.getProperty ("outputs", (juce::int64) job->links.outputs);
    if (! sceneConverters (client, request, job->converters))
        return;

    // Each converter read fresh, then the file written with them all. A step waiting for its
    // reads holds the job; nothing else does.
    auto step = std::make_shared<std::function<void (int)>>();
    *step = [this, job, request, weakStep = std::weak_ptr<std::function<void (int)>> (step)] (int c)
    {
        if (job->next == job->converters.size())
        {
            std::vector<std::pair<int, CMidiDevice*>> pages;
            juce::Array<juce::var> saved;
            for (const auto& [index, name] : job->converters)
            {
                auto* device = deviceWithKey (name);
                if (device == nullptr)
                    return failLater (c, request, rpc::noAnswer, "converter " + name + " went away");
                pages.push_back ({ index, device });
                saved.add (index);
            }
            const auto written = scenes::saveScene (job->file, options.version, job->panes, job->links, pages);
            if (written.failed())
                return failLater (c, request, rpc::invalidParams, "cannot write " + job->file.getFullPathName() + ": " + written.getErrorMessage());
            auto result = object();
            with (result, "file", job->file.getFullPathName());
            with (result, "devices", saved);
            return answerLater (c, request, result);
        }
        const auto& name = job->converters[job->next++].second;
        auto* device = deviceWithKey (name);
        if (device == nullptr)
            return failLater (c, request, rpc::noAnswer, "converter " + name + " went away");
        readThen (c, request, *device, scenes::sceneReadRanges(), [self = weakStep.lock()] (int again, CMidiDevice&)
                  { (*self) (again); });
    };
    (*step) (client.id);
}

void ControlService::sceneLoad (Client& client, const rpc::Request& request)
{
    const auto file = fileOf (request);
    auto job = std::make_shared<SceneJob>();
    juce::String error;
    if (! loadOptionsOf (request, job->options, error) || ! file)
        return fail (client, request, rpc::invalidParams, "sceneLoad takes file, an absolute path, and " + loadOptionsText (error));

    job->file = *file;
    job->stepName = "Load Scene " + file->getFileName();
    job->document = readXmlFile (*file, scenes::maxSceneFileBytes, error);
    if (job->document == nullptr)
        return fail (client, request, rpc::invalidParams, "cannot read the scene " + file->getFullPathName() + ": " + error);
    if (! sceneConverters (client, request, job->converters))
        return;

    // Each converter read fresh, one after the other; then the load, whole. A step waiting for
    // its reads holds the job; nothing else does.
    auto step = std::make_shared<std::function<void (int)>>();
    *step = [this, job, request, weakStep = std::weak_ptr<std::function<void (int)>> (step)] (int c)
    {
        const auto self = weakStep.lock();
        if (job->next == job->converters.size())
            return startSceneLoad (c, request, job);
        const auto [index, name] = job->converters[job->next++];
        const auto* page = scenes::findPage (*job->document, index);
        if (page == nullptr)
        {
            job->pages.add (scenes::pageNotInScene (index));
            return (*self) (c);
        }
        auto* device = deviceWithKey (name);
        if (device == nullptr)
            return failLater (c, request, rpc::noAnswer, "converter " + name + " went away");
        readThen (c, request, *device, scenes::sceneReadRanges(), [job, self, page, index = index] (int again, CMidiDevice& d)
                  {
                      job->targets.push_back ({ index, &d, page });
                      (*self) (again); });
    };
    (*step) (client.id);
}

void ControlService::sceneSlot (Client& client, const rpc::Request& request)
{
    const auto slot = param (request, "slot");
    const auto store = param (request, "store");
    const int n = slot.isInt() || slot.isInt64() ? (int) juce::jlimit<juce::int64> (0, 1000, (juce::int64) slot) : 0;
    auto job = std::make_shared<SceneJob>();
    juce::String error;
    if (n < 1 || n > settingsKeys::numSceneSlots || ! (store.isVoid() || store.isBool()) || ! loadOptionsOf (request, job->options, error))
        return fail (client, request, rpc::invalidParams, "sceneSlot takes slot, 1 to " + juce::String (settingsKeys::numSceneSlots)
                                                              + ", and optionally store (true or false) and, to recall, " + loadOptionsText (error));
    if (options.sceneSlots == nullptr)
        return fail (client, request, rpc::notHere, options.program + " keeps no quick slots");

    job->stepName = "Recall Slot " + juce::String (n);
    job->slot = n;
    if (! sceneConverters (client, request, job->converters))
        return;
    const bool storing = (bool) store;
    // Every converter's slot is there and readable before anything is read or written.
    for (const auto& [index, name] : job->converters)
    {
        const auto serial = serialText (deviceWithKey (name)->GetSerial());
        const auto converter = "converter " + juce::String (index);
        if (serial.isEmpty())
            return fail (client, request, rpc::invalidParams, converter + " has no serial number to keep slots by");
        if (storing)
            continue;
        auto root = options.sceneSlots->read (serial, n, error);
        if (root == nullptr)
            return fail (client, request, rpc::invalidParams, converter + ": " + error);
        job->slots.push_back (std::move (root));
    }

    // Each converter read fresh, one after the other; then its state stored, or the slots loaded.
    auto step = std::make_shared<std::function<void (int)>>();
    *step = [this, job, request, n, storing, weakStep = std::weak_ptr<std::function<void (int)>> (step)] (int c)
    {
        const auto self = weakStep.lock();
        if (job->next == job->converters.size())
        {
            if (! storing)
                return startSceneLoad (c, request, job);
            auto result = object();
            with (result, "slot", n);
            with (result, "devices", job->pages);
            return answerLater (c, request, result);
        }
        const auto k = job->next++;
        const auto [index, name] = job->converters[k];
        auto* device = deviceWithKey (name);
        if (device == nullptr)
            return failLater (c, request, rpc::noAnswer, "converter " + name + " went away");
        readThen (c, request, *device, scenes::sceneReadRanges(), [this, job, self, k, n, storing, request, index = index] (int again, CMidiDevice& d)
                  {
                      if (storing)
                      {
                          if (const auto kept = options.sceneSlots->store (d, n, options.version); kept.failed())
                              return failLater (again, request, rpc::refused, "converter " + juce::String (index) + ": slot " + juce::String (n) + " is not stored: " + kept.getErrorMessage());
                          job->pages.add (index);
                      }
                      else
                          job->targets.push_back ({ index, &d, scenes::onlyPage (*job->slots[k]) });
                      (*self) (again); });
    };
    (*step) (client.id);
}

void ControlService::startSceneLoad (int clientId, const rpc::Request& request, std::shared_ptr<SceneJob> job)
{
    for (const auto& t : job->targets)
        if (! isActive (t.device))
            return failLater (clientId, request, rpc::noAnswer, "converter " + juce::String (t.index) + " went away");

    // A converter still rising from an earlier load (the window's too) stays where it got to;
    // the load runner works this one out from there.
    scenes::LoadRunner::Hooks hooks;
    hooks.owner = this;
    hooks.writing = [this, clientId] (const std::function<void()>& write)
    {
        const juce::ScopedValueSetter<int> writer (writingClient, clientId);
        write();
    };
    hooks.finished = [this, clientId, request, job] (scenes::SceneLoader&) { confirmSceneLoad (clientId, request, job, 0); };
    auto started = juce::Result::ok();
    job->loader = sceneLoads.start (job->targets, job->options, job->stepName, options.version, scenes::backupFolder(), std::move (hooks), started);
    if (job->loader == nullptr)
        return failLater (clientId, request, rpc::refused, "the scene is not loaded: " + started.getErrorMessage());
    if (job->slot != 0 && ! job->options.dryRun)
        for (const auto& t : job->targets)
            options.sceneSlots->recalled (*t.device, job->slot, job->loader);
}

void ControlService::confirmSceneLoad (int clientId, const rpc::Request& request, std::shared_ptr<SceneJob> job, size_t page)
{
    // What each converter was written, read back one converter after the other; then the answer.
    const auto& pages = job->loader->getPages();
    for (; page < pages.size(); ++page)
    {
        const auto written = job->loader->registersWritten (*pages[page]);
        if (written.empty())
            continue;
        auto* device = pages[page]->target.device;
        const auto converter = "converter " + juce::String (pages[page]->target.index);
        if (! isActive (device))
            return failLater (clientId, request, rpc::noAnswer, converter + " went away");
        if (pages[page]->cutShort)
            return failLater (clientId, request, rpc::refused, converter + ": another scene was loaded before its levels were up; they stay where they got to, below the scene's");
        std::map<int, uint8_t> wanted;
        for (int a : written)
            wanted[a] = device->GetRegister (a);
        return readThen (clientId, request, *device, readRangesFor (written), [this, job, wanted, request, page] (int last, CMidiDevice& read)
                         {
                             for (const auto& [address, byte] : wanted)
                                 if (read.GetRegister (address) != byte)
                                     return failLater (last, request, rpc::refused, notTakenMessage (address, byte, read.GetRegister (address)));
                             confirmSceneLoad (last, request, job, page + 1); });
    }

    auto all = job->pages;
    for (const auto& p : pages)
        all.add (job->loader->pageJson (*p));
    std::sort (all.begin(), all.end(), [] (const juce::var& a, const juce::var& b) { return (int) a["device"] < (int) b["device"]; });
    auto result = object();
    with (result, "pages", all);
    answerLater (clientId, request, result);
}

bool ControlService::isActive (const CMidiDevice* device) const
{
    const auto& active = devices.getActiveDevices();
    return std::find (active.begin(), active.end(), device) != active.end();
}

bool ControlService::sceneConverters (Client& client, const rpc::Request& request, std::vector<std::pair<int, juce::String>>& chosen)
{
    // A scene covers every converter, by its place in the list, or the one named.
    const auto& active = devices.getActiveDevices();
    const bool one = ! param (request, "converter").isVoid();
    auto* named = one ? converterFor (client, request) : nullptr;
    if (one && named == nullptr)
        return false;
    for (int i = 0; i < (int) active.size(); ++i)
        if (! one || active[(size_t) i] == named)
            chosen.push_back ({ i, keyOf (*active[(size_t) i]) });
    if (chosen.empty())
    {
        fail (client, request, rpc::noConverter, "no converter is connected");
        return false;
    }
    return true;
}
} // namespace tavo::service
