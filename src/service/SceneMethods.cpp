// The control service's scene methods: scene files saved from and loaded into the converters
// through the scene code tavoctl uses on its own links, each converter's registers read fresh
// first, a load confirmed by reading back what it wrote.
#include "service/ServiceClient.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterSelection.h"
#include "files/SafeXmlReader.h"
#include "scenes/SceneFiles.h"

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

    /** A scene request's work, one converter after the other (each waits for its reads). */
    struct SceneJob
    {
        juce::File file;
        std::unique_ptr<juce::XmlElement> document; // a load's
        scenes::LoadOptions options;
        scenes::PaneFlags panes;                     // a save's
        scenes::LinkMasks links;
        std::vector<std::pair<int, juce::String>> converters; // index, name in the protocol
        size_t next = 0;
        juce::Array<juce::var> pages;                   // load results so far
    };
} // namespace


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
    const auto dryRun = param (request, "dryRun");
    if (! file || ! (dryRun.isVoid() || dryRun.isBool()))
        return fail (client, request, rpc::invalidParams, "sceneLoad takes file, an absolute path, and optionally dryRun (true or false)");

    auto job = std::make_shared<SceneJob>();
    job->file = *file;
    job->options.dryRun = (bool) dryRun;
    juce::String error;
    job->document = readXmlFile (*file, scenes::maxSceneFileBytes, error);
    if (job->document == nullptr)
        return fail (client, request, rpc::invalidParams, "cannot read the scene " + file->getFullPathName() + ": " + error);
    if (! sceneConverters (client, request, job->converters))
        return;

    // Each converter read fresh, loaded, and what the load wrote read back, before the next. A
    // step waiting for its reads holds the job; nothing else does.
    auto step = std::make_shared<std::function<void (int)>>();
    *step = [this, job, request, weakStep = std::weak_ptr<std::function<void (int)>> (step)] (int c)
    {
        const auto self = weakStep.lock();
        if (job->next == job->converters.size())
        {
            auto result = object();
            with (result, "pages", job->pages);
            return answerLater (c, request, result);
        }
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
        readThen (c, request, *device, scenes::sceneReadRanges(), [this, job, self, page, index = index, request] (int again, CMidiDevice& d)
                  {
                      scenes::PageLoad loaded;
                      {
                          const juce::ScopedValueSetter<int> writer (writingClient, again);
                          loaded = scenes::loadPage (*page, d, index, job->options, "Load Scene " + job->file.getFileName());
                      }
                      job->pages.add (loaded.json);
                      if (loaded.written.empty())
                          return (*self) (again);

                      std::map<int, uint8_t> wanted;
                      for (int a : loaded.written)
                          wanted[a] = d.GetRegister (a);
                      readThen (again, request, d, readRangesFor (loaded.written), [this, self, wanted, request] (int last, CMidiDevice& read)
                                {
                                    for (const auto& [address, byte] : wanted)
                                        if (read.GetRegister (address) != byte)
                                            return failLater (last, request, rpc::refused, notTakenMessage (address, byte, read.GetRegister (address)));
                                    (*self) (last); }); });
    };
    (*step) (client.id);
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
