// scene save and scene load: the application's scene files, through the same document code.
#include "cli/Commands.h"
#include "cli/ServiceClient.h"

#include "devices/protocol/CMidiDevice.h"
#include "files/SafeXmlReader.h"
#include "scenes/SceneFiles.h"

namespace tavo::cli
{
namespace
{
    /** The converters a scene command covers: all, or the one --device names. */
    std::vector<int> chosenIndexes (CommandContext& c)
    {
        std::vector<int> indexes;
        for (int i = 0; i < (int) c.converters.size(); ++i)
            if (! c.inv.device || *c.inv.device == i)
                indexes.push_back (i);
        return indexes;
    }

    bool readScene (CommandContext& c, CMidiDevice& device, int& code)
    {
        c.session->select (device);
        for (const auto& [first, last] : scenes::sceneReadRanges())
            if (const auto result = c.session->read (first, last); result != Session::Wait::done)
            {
                code = c.waitFailed (result);
                return false;
            }
        return true;
    }

    void printSaved (CommandContext& c, const juce::File& file, const juce::Array<juce::var>& saved)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("file", file.getFullPathName());
        o->setProperty ("devices", saved);
        c.print (juce::var (o), "saved " + juce::String (saved.size()) + (saved.size() == 1 ? " converter" : " converters") + " to " + file.getFullPathName() + "\n");
    }

    int save (CommandContext& c, const juce::File& file)
    {
        std::vector<std::pair<int, CMidiDevice*>> pages;
        juce::Array<juce::var> saved;
        for (int i : chosenIndexes (c))
        {
            auto& device = *c.session->devices()[(size_t) i];
            int code = exitDone;
            if (! readScene (c, device, code))
                return code;
            pages.push_back ({ i, &device });
            saved.add (i);
        }
        if (const auto written = scenes::saveScene (file, JUCE_STRINGIFY (TAVO_VERSION), c.sceneSettings.panes, c.sceneSettings.links, pages); written.failed())
            return c.fail (exitUsage, "cannot write " + file.getFullPathName() + ": " + written.getErrorMessage());
        printSaved (c, file, saved);
        return exitDone;
    }

    int load (CommandContext& c, const juce::File& file)
    {
        juce::String error;
        const auto root = readXmlFile (file, scenes::maxSceneFileBytes, error);
        if (root == nullptr)
            return c.fail (exitUsage, "cannot read the scene " + file.getFullPathName() + ": " + error);

        juce::Array<juce::var> pages;
        for (int i : chosenIndexes (c))
        {
            auto& device = *c.session->devices()[(size_t) i];
            const auto* page = scenes::findPage (*root, i);
            if (page == nullptr)
            {
                pages.add (scenes::pageNotInScene (i));
                continue;
            }

            int code = exitDone;
            if (! readScene (c, device, code))
                return code;
            const auto loaded = scenes::loadPage (*page, device, i, c.inv.sceneLoad, "Load Scene " + file.getFileName());
            if (! loaded.written.empty() && ! c.confirm (loaded.written, code))
                return code;
            pages.add (loaded.json);
        }
        c.print (scenes::loadJson (pages), scenes::loadText (pages, c.inv.sceneLoad));
        return exitDone;
    }

    /** The scene commands through the control service: it reads, writes and loads the file. */
    int throughService (CommandContext& c, bool saving, const juce::File& file)
    {
        auto* params = new juce::DynamicObject();
        params->setProperty ("file", file.getFullPathName());
        if (saving)
        {
            // The window's layout as the application's settings keep it, as saved here without it.
            const auto& s = c.sceneSettings;
            auto* panes = new juce::DynamicObject();
            panes->setProperty ("showAdapter", s.panes.showAdapter);
            panes->setProperty ("showXBay", s.panes.showXBay);
            auto* links = new juce::DynamicObject();
            links->setProperty ("inputs", (juce::int64) s.links.inputs);
            links->setProperty ("outputs", (juce::int64) s.links.outputs);
            params->setProperty ("panes", juce::var (panes));
            params->setProperty ("links", juce::var (links));
        }
        else
            params->setProperty ("dryRun", c.inv.sceneLoad.dryRun);

        int code = exitDone;
        const auto result = c.service->call (saving ? "sceneSave" : "sceneLoad", juce::var (params), code, ! c.inv.device.has_value());
        if (! result)
            return code;
        if (saving)
        {
            const auto* saved = (*result)["devices"].getArray();
            printSaved (c, file, saved != nullptr ? *saved : juce::Array<juce::var>());
            return exitDone;
        }
        const auto* pages = (*result)["pages"].getArray();
        if (pages == nullptr)
            return c.fail (exitNoDevice, "the control service did not tell what the load changed");
        c.print (scenes::loadJson (*pages), scenes::loadText (*pages, c.inv.sceneLoad));
        return exitDone;
    }
} // namespace

int runScene (CommandContext& c)
{
    const auto& args = c.inv.arguments;
    if (args.size() != 2 || (args[0] != "save" && args[0] != "load"))
        return c.fail (exitUsage, "usage: tavoctl scene save FILE | tavoctl scene load FILE [--dry-run]");
    if (args[0] == "save" && c.inv.dryRun)
        return c.fail (exitUsage, "--dry-run is for scene load");

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    if (args[0] == "save" && ! file.getParentDirectory().isDirectory())
        return c.fail (exitUsage, "cannot write " + file.getFullPathName() + ": there is no folder " + file.getParentDirectory().getFullPathName());
    if (c.service != nullptr)
        return throughService (c, args[0] == "save", file);
    return args[0] == "save" ? save (c, file) : load (c, file);
}
} // namespace tavo::cli
