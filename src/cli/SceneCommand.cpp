// scene save, scene load and scene slot: the application's scene files and quick slots, through
// the same document code and the same load (backups first, the chosen groups, the ramp).
#include "cli/Commands.h"
#include "cli/ServiceClient.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "files/PropertiesXml.h"
#include "files/SafeXmlReader.h"
#include "files/WholeFileWriter.h"
#include "scenes/SceneBackups.h"
#include "scenes/SceneFiles.h"
#include "scenes/SceneLoader.h"
#include "scenes/SceneSlots.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsReaders.h"

namespace tavo::cli
{
namespace
{
    /** The converters a scene command covers: all, or the one --device names. */
    std::vector<int> chosenIndexes (CommandContext& c)
    {
        // Filled in ascending order, so the pages, the stored list and the messages built from it
        // follow the converters' order.
        std::vector<int> indexes;
        for (int i = 0; i < (int) c.converters.size(); ++i)
            if (! c.inv.device || *c.inv.device == i)
                indexes.push_back (i);
        return indexes;
    }

    // Brings the device's image up to date for the ranges a scene covers, which saving, storing
    // and loading then work from. The device stays selected in the session afterwards. code is set
    // only on failure, when false is returned.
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

    // Shared by the local save and the service's, so both print alike: for saved [0, 1] the text
    // says "saved 2 converters to" and the path, and the JSON holds the path and the two indexes.
    void printSaved (CommandContext& c, const juce::File& file, const juce::Array<juce::var>& saved)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("file", file.getFullPathName());
        o->setProperty ("devices", saved);
        c.print (juce::var (o), "saved " + juce::String (saved.size()) + (saved.size() == 1 ? " converter" : " converters") + " to " + file.getFullPathName() + "\n");
    }

    // The JSON is the bare list of indexes, without the slot's number; the text names both. For
    // stored [0, 2] and slot 3 it has two lines, "converter 0: stored in slot 3" and the same for
    // converter 2.
    void printStored (CommandContext& c, int number, const juce::Array<juce::var>& stored)
    {
        juce::String text;
        for (const auto& index : stored)
            text << "converter " << index.toString() << ": stored in slot " << number << "\n";
        c.print (juce::var (stored), text);
    }

    // Reads all the chosen converters before it writes the file, so a converter that fails to
    // answer ends the command with an existing scene file untouched.
    int save (CommandContext& c, const juce::File& file)
    {
        std::vector<std::pair<int, CMidiDevice*>> pages;
        juce::Array<juce::var> saved;
        for (int i : chosenIndexes (c))
        {
            // The index counts c.converters, so session->devices() must hold the same converters
            // in the same order. The same holds in load and slot.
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

    /** Loads the pages into their converters (read fresh by the caller) through the scene loader:
        the backups, the writes, the ramp on tavoctl's own clock, then what was written read back.
        absent: the converters the scene has no page for. */
    int apply (CommandContext& c, const std::vector<scenes::SceneLoader::Target>& targets, juce::Array<juce::var> absent, const juce::String& stepName)
    {
        // The targets point to devices and to pages inside XML documents owned by the caller,
        // which must stay alive until this method returns.
        scenes::SceneLoader loader (targets, c.inv.sceneLoad, stepName);
        if (const auto started = loader.start (JUCE_STRINGIFY (TAVO_VERSION), scenes::backupFolder()); started.failed())
            return c.fail (exitRefused, "the scene is not loaded: " + started.getErrorMessage());

        // The ramp on tavoctl's own clock: each step when its time has come, one at a time.
        while (! loader.isFinished())
        {
            // The one-second limit is no failure: after timedOut the loop still calls tick and
            // looks at isFinished again. Any other result but done ends the command in the middle
            // of the load.
            const auto waited = c.session->waitUntil ([&loader] { return loader.isStepDue(); }, 1.0);
            if (waited != Session::Wait::done && waited != Session::Wait::timedOut)
                return c.waitFailed (waited); // the levels stay at the lower of old and new
            loader.tick();
        }

        // Starts with the converters that have no page, so that the output accounts for them
        // beside those loaded.
        juce::Array<juce::var> pages = absent;
        for (const auto& page : loader.getPages())
        {
            // confirm takes addresses but no device, so the session's selection and c.device must
            // both be moved to this page's converter first; otherwise the addresses would be
            // looked up on another one. A page with no registers written has nothing to confirm
            // and goes straight to the list. A failed confirmation returns before anything is
            // printed, though the writes are done.
            if (const auto written = loader.registersWritten (*page); ! written.empty())
            {
                int code = exitDone;
                c.session->select (*page->target.device);
                c.device = page->target.device;
                if (! c.confirm (written, code))
                    return code;
            }
            pages.add (loader.pageJson (*page));
        }
        // In the converters' order, as the service answers.
        std::sort (pages.begin(), pages.end(), [] (const juce::var& a, const juce::var& b) { return (int) a["device"] < (int) b["device"]; });
        c.print (scenes::loadJson (pages), scenes::loadText (pages, c.inv.sceneLoad));
        return exitDone;
    }

    // Looks up the pages and reads the converters first, and hands over to apply only when that
    // has succeeded for all of them, so a failed read leaves every converter unwritten. root owns
    // the pages the targets point to and has to live through apply.
    int load (CommandContext& c, const juce::File& file)
    {
        juce::String error;
        const auto root = readXmlFile (file, scenes::maxSceneFileBytes, error);
        if (root == nullptr)
            return c.fail (exitUsage, "cannot read the scene " + file.getFullPathName() + ": " + error);

        std::vector<scenes::SceneLoader::Target> targets;
        juce::Array<juce::var> absent;
        for (int i : chosenIndexes (c))
        {
            auto& device = *c.session->devices()[(size_t) i];
            // Looked up before the converter is read: one without a page is reported as absent,
            // costs no reading and does not fail the command.
            const auto* page = scenes::findPage (*root, i);
            if (page == nullptr)
            {
                absent.add (scenes::pageNotInScene (i));
                continue;
            }
            int code = exitDone;
            if (! readScene (c, device, code))
                return code;
            targets.push_back ({ i, &device, page });
        }
        return apply (c, targets, absent, "Load Scene " + file.getFileName());
    }

    /** scene slot N: recalls each chosen converter's slot N; scene slot N store keeps its state there. */
    int slot (CommandContext& c, int number, bool store)
    {
        namespace keys = tavo::settingsKeys;
        // Used only for storing, where it takes in the whole file so that the other settings
        // survive the rewrite at the end. A recall leaves it empty and reads its slots from
        // c.settings.
        juce::PropertySet settings;
        juce::String error;
        // Stored into the file as read now; one that cannot be read safely is not overwritten.
        if (store && ! readSettingsFile (c.env.settingsFile, settings, error))
            return c.fail (exitUsage, "cannot store the slot: the settings file " + c.env.settingsFile.getFullPathName() + " cannot be read: " + error);

        juce::Array<juce::var> stored;
        std::vector<std::unique_ptr<juce::XmlElement>> kept; // the slots' documents, while they load
        std::vector<scenes::SceneLoader::Target> targets;
        for (int i : chosenIndexes (c))
        {
            auto& device = *c.session->devices()[(size_t) i];
            // Slots are kept by serial number, not by index, so a converter finds its own slots
            // again when the order of the converters changes. Without a serial there is no key,
            // and the command stops.
            const auto serial = tavo::serialText (device.GetSerial());
            if (serial.isEmpty())
                return c.fail (exitUsage, "converter " + juce::String (i) + " has no serial number to keep slots by");

            if (store)
            {
                int code = exitDone;
                if (! readScene (c, device, code))
                    return code;
                // Changes only the settings in memory. The file is written once after the loop, so
                // if the second of two converters fails to read, the first one's slot is not
                // stored either.
                keys::writeSceneSlot (settings, serial, number, scenes::slotText (device, JUCE_STRINGIFY (TAVO_VERSION)));
                stored.add (i);
                continue;
            }

            // An empty or unreadable slot of any chosen converter ends the whole recall, unlike a
            // scene file, where a missing page is passed over. As apply runs only after the loop,
            // no converter has been written by then.
            const auto slotText = keys::readSceneSlot (c.settings, serial, number);
            if (slotText.isEmpty())
                return c.fail (exitUsage, "converter " + juce::String (i) + ": slot " + juce::String (number) + " is empty");
            auto root = scenes::readSlotText (slotText, error);
            if (root == nullptr)
                return c.fail (exitUsage, "converter " + juce::String (i) + ": slot " + juce::String (number) + " cannot be read: " + error);
            int code = exitDone;
            if (! readScene (c, device, code))
                return code;
            // The page is taken before root is moved, since root is null afterwards. Moving the
            // unique_ptr hands over ownership but leaves the element where it is, so the target's
            // pointer stays good for as long as kept lives.
            targets.push_back ({ i, &device, scenes::onlyPage (*root) });
            kept.push_back (std::move (root));
        }

        // The list of absent converters is empty here: each chosen converter has a target by now,
        // or the loop has returned.
        if (! store)
            return apply (c, targets, {}, "Recall Slot " + juce::String (number));

        // Writes out all the properties, not just the slots, in place of the old file. That is why
        // storing has to begin with a complete reading of it.
        juce::MemoryOutputStream document;
        writePropertiesXml (settings.getAllProperties(), document);
        if (const auto written = writeFileWhole (c.env.settingsFile, document.getData(), document.getDataSize()); written.failed())
            return c.fail (exitUsage, "cannot write " + c.env.settingsFile.getFullPathName() + ": " + written.getErrorMessage());
        printStored (c, number, stored);
        return exitDone;
    }

    /** A load's options as the service's sceneLoad and sceneSlot take them. */
    void addLoadOptions (juce::DynamicObject& params, const scenes::LoadOptions& options)
    {
        params.setProperty ("dryRun", options.dryRun);
        params.setProperty ("ramp", options.ramp);
        // With all groups chosen "only" is left out, and its absence stands for all. Otherwise it
        // lists the names of the chosen groups, so two groups chosen send an array of two names.
        if (options.groups == scenes::allGroups)
            return;
        juce::Array<juce::var> only;
        for (int g = 0; g < scenes::numGroups; ++g)
            if (scenes::contains (options.groups, (scenes::Group) g))
                only.add (scenes::groupName ((scenes::Group) g));
        params.setProperty ("only", only);
    }

    /** The scene commands through the control service: it reads, writes and loads the file. */
    int throughService (CommandContext& c, bool saving, const juce::File& file)
    {
        auto* params = new juce::DynamicObject();
        // The full path, because the service is another process with its own working directory,
        // where a relative path could mean a different file.
        params->setProperty ("file", file.getFullPathName());
        const auto& options = c.inv.sceneLoad;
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
            addLoadOptions (*params, options);

        int code = exitDone;
        // The last argument is true without --device: the request then carries no "converter"
        // property and is meant for all converters. With --device, call adds the chosen one.
        const auto result = c.service->call (saving ? "sceneSave" : "sceneLoad", juce::var (params), code, ! c.inv.device.has_value());
        if (! result)
            return code;
        if (saving)
        {
            // An answer without a list of devices still counts as saved and prints as 0
            // converters. For a load, below, the missing list of pages is an error, because there
            // would be nothing to tell about the changes.
            const auto* saved = (*result)["devices"].getArray();
            printSaved (c, file, saved != nullptr ? *saved : juce::Array<juce::var>());
            return exitDone;
        }
        const auto* pages = (*result)["pages"].getArray();
        if (pages == nullptr)
            return c.fail (exitNoDevice, "the control service did not tell what the load changed");
        // The same two functions print a local load in apply, so the output has the same form by
        // either route.
        c.print (scenes::loadJson (*pages), scenes::loadText (*pages, options));
        return exitDone;
    }

    /** scene slot through the control service: the running program keeps the slots. */
    int slotThroughService (CommandContext& c, int number, bool store)
    {
        auto* params = new juce::DynamicObject();
        params->setProperty ("slot", number);
        params->setProperty ("store", store);
        // The load options go along only with a recall; runScene has already turned them down for
        // storing.
        if (! store)
            addLoadOptions (*params, c.inv.sceneLoad);
        int code = exitDone;
        const auto result = c.service->call ("sceneSlot", juce::var (params), code, ! c.inv.device.has_value());
        if (! result)
            return code;
        if (store)
        {
            const auto* stored = (*result)["devices"].getArray();
            printStored (c, number, stored != nullptr ? *stored : juce::Array<juce::var>());
            return exitDone;
        }
        // Unlike the stored list above, missing pages are an error: the recall may have written to
        // converters, and the user must not be shown an empty result for it.
        const auto* pages = (*result)["pages"].getArray();
        if (pages == nullptr)
            return c.fail (exitNoDevice, "the control service did not tell what the recall changed");
        c.print (scenes::loadJson (*pages), scenes::loadText (*pages, c.inv.sceneLoad));
        return exitDone;
    }
} // namespace

int runScene (CommandContext& c)
{
    const auto& args = c.inv.arguments;
    const auto usage = "usage: tavoctl scene save FILE | tavoctl scene load FILE [--dry-run] [--only GROUPS] [--no-ramp] | tavoctl scene slot N [store]";
    const bool isSlot = args.size() > 0 && args[0] == "slot";
    // A slot command has two words, or three if the third is "store"; save and load have exactly
    // two. So "slot 3 store" passes, while "slot 3 keep", "save" without a file and an empty
    // command line get the usage text.
    if (isSlot ? (args.size() != 2 && ! (args.size() == 3 && args[2] == "store")) : (args.size() != 2 || (args[0] != "save" && args[0] != "load")))
        return c.fail (exitUsage, usage);

    // The number of words is enough here, as the check above lets a third word through only if it
    // is "store".
    const bool storing = args[0] == "save" || (isSlot && args.size() == 3);
    const auto& options = c.inv.sceneLoad;
    // True as soon as one option differs from a plain load, which is no dry run, all groups and
    // the ramp on.
    const bool loadOptions = options.dryRun || options.groups != scenes::allGroups || ! options.ramp;
    if (storing && loadOptions)
        return c.fail (exitUsage, "--dry-run, --only and --no-ramp are for loading a scene");

    if (isSlot)
    {
        const auto n = args[1].getIntValue();
        // The test for digits is needed because getIntValue reads "3x" as 3. An empty argument
        // passes that test, but its value is 0, which the lower limit turns down.
        if (! args[1].containsOnly ("0123456789") || n < 1 || n > tavo::settingsKeys::numSceneSlots)
            return c.fail (exitUsage, "the slot is a number from 1 to " + juce::String (tavo::settingsKeys::numSceneSlots));
        return c.service != nullptr ? slotThroughService (c, n, storing) : slot (c, n, storing);
    }

    // getChildFile takes an absolute path as it is and resolves any other against the directory
    // tavoctl was started in.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    // Tested before the service is asked or a converter read, so a mistyped folder fails at once.
    if (args[0] == "save" && ! file.getParentDirectory().isDirectory())
        return c.fail (exitUsage, "cannot write " + file.getFullPathName() + ": there is no folder " + file.getParentDirectory().getFullPathName());
    if (c.service != nullptr)
        return throughService (c, args[0] == "save", file);
    return args[0] == "save" ? save (c, file) : load (c, file);
}
} // namespace tavo::cli
