// scene save, scene load and scene slot: the application's scene files and quick slots, through
// the same document code, preview, backups and ramp.
#include "cli/Commands.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterNames.h"
#include "devices/values/DeviceValues.h"
#include "files/SafeXmlReader.h"
#include "files/WholeFileWriter.h"
#include "devices/protocol/DeviceIdentity.h"
#include "files/PropertiesXml.h"
#include "platform/MillisecondClock.h"
#include "scenes/SceneBackups.h"
#include "scenes/SceneDocument.h"
#include "scenes/ScenePlan.h"
#include "scenes/SceneSlots.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsReaders.h"

namespace tavo::cli
{
namespace
{
    /** What a scene holds, read fresh before saving or loading: the identity and status blocks
        in one read, the mixer's mute and output blocks in one, and the crosspoint volumes. */
    constexpr RegisterBlock sceneBlocks[] = { { identityBlock.first, statusBlock.last }, { mixerBlocks[0].first, mixerBlocks[1].last }, mixerBlocks[2] };

    /** The converters a scene command covers: all, or the one --device names. */
    std::vector<int> chosenIndexes (CommandContext& c)
    {
        std::vector<int> indexes;
        for (int i = 0; i < (int) c.session->devices().size(); ++i)
            if (! c.inv.device || *c.inv.device == i)
                indexes.push_back (i);
        return indexes;
    }

    bool readScene (CommandContext& c, CMidiDevice& device, int& code)
    {
        c.session->select (device);
        for (auto b : sceneBlocks)
            if (const auto result = c.session->read (b.first, b.last); result != Session::Wait::done)
            {
                code = c.waitFailed (result);
                return false;
            }
        return true;
    }

    int save (CommandContext& c, const juce::File& file)
    {
        auto root = scenes::createScene (JUCE_STRINGIFY (TAVO_VERSION), c.sceneSettings.panes);
        juce::Array<juce::var> saved;
        for (int i : chosenIndexes (c))
        {
            auto& device = *c.session->devices()[(size_t) i];
            int code = exitDone;
            if (! readScene (c, device, code))
                return code;
            scenes::savePage (root, i, &device, c.sceneSettings.links);
            saved.add (i);
        }

        const auto bytes = scenes::documentBytes (root);
        if (const auto written = writeFileWhole (file, bytes); written.failed())
            return c.fail (exitUsage, "cannot write " + file.getFullPathName() + ": " + written.getErrorMessage());

        auto* o = new juce::DynamicObject();
        o->setProperty ("file", file.getFullPathName());
        o->setProperty ("devices", saved);
        c.print (juce::var (o), "saved " + juce::String (saved.size()) + (saved.size() == 1 ? " converter" : " converters") + " to " + file.getFullPathName() + "\n");
        return exitDone;
    }

    juce::String plural (int n, const char* one, const char* many) { return juce::String (n) + " " + (n == 1 ? one : many); }

    juce::var changeJson (const scenes::Plan& plan, const scenes::Change& change)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("name", tavo::values::nameOf (change.ref, plan.adatMode));
        o->setProperty ("group", scenes::groupName (change.group));
        o->setProperty ("from", tavo::values::text (change.ref, change.before));
        o->setProperty ("to", tavo::values::text (change.ref, change.after));
        return juce::var (o);
    }

    /** Raises the ramp's levels step by step on the device's own time, servicing it between. */
    int runRamp (CommandContext& c, CMidiDevice& device, scenes::Ramp& ramp)
    {
        const auto start = tavo::millisecondCounter();
        while (! ramp.isFinished())
        {
            const auto due = start + (juce::uint32) ((ramp.getStepsDone() + 1) * scenes::Ramp::stepMs);
            const auto waited = c.session->waitUntil ([due] { return (juce::int32) (tavo::millisecondCounter() - due) >= 0; }, 1.0);
            if (waited != Session::Wait::done && waited != Session::Wait::timedOut)
                return c.waitFailed (waited); // the levels stay at the lower of old and new
            ramp.step (device);
        }
        return exitDone;
    }

    /** Loads one converter's page: what changes, its backup, the writes, the ramp and their
        confirmation. Text and JSON are added to. */
    int loadPage (CommandContext& c, int index, const juce::XmlElement& page, juce::String& text, juce::Array<juce::var>& pages)
    {
        const auto& options = c.inv.sceneLoad;
        auto& device = *c.session->devices()[(size_t) index];
        int code = exitDone;
        if (! readScene (c, device, code))
            return code;

        const auto plan = scenes::planPage (page, device);
        const int count = plan.count (options.groups);
        const bool writing = ! options.dryRun && count > 0;
        juce::File backup;
        if (writing)
            if (const auto saved = scenes::writeBackup (device, index, JUCE_STRINGIFY (TAVO_VERSION), scenes::backupFolder(), &backup); saved.failed())
                return c.fail (exitRefused, "converter " + juce::String (index) + ": the scene is not loaded: " + saved.getErrorMessage());

        text << "converter " << index << ": " << plural (count, "value", "values") << (options.dryRun ? " would change" : " changed") << "\n";
        if (plan.clockNote.isNotEmpty() && (contains (options.groups, scenes::Group::clock) || contains (options.groups, scenes::Group::digitalIo)))
            text << "  " << plan.clockNote << "\n";
        juce::Array<juce::var> changes;
        for (int g = 0; g < scenes::numGroups; ++g)
            for (const auto& change : plan.changes)
                if (change.shown && (int) change.group == g && contains (options.groups, change.group))
                {
                    text << "  " << scenes::groupName (change.group) << ": " << plan.lineText (change, "->") << "\n";
                    changes.add (changeJson (plan, change));
                }
        if (! plan.skipped.isEmpty())
            text << "  skipped, not on this converter: " << plan.skipped.joinIntoString (", ") << "\n";

        juce::Array<juce::var> ramped;
        if (writing)
        {
            text << "  backup: " << backup.getFullPathName() << "\n";
            auto ramp = scenes::apply (plan, device, options);
            for (const auto& level : ramp.getLevels())
            {
                text << "  ramp: " << tavo::values::nameOf (level.ref, plan.adatMode) << " " << tavo::values::text (level.ref, { level.from })
                     << " -> " << tavo::values::text (level.ref, { level.to }) << " in " << scenes::Ramp::steps << " steps over "
                     << scenes::Ramp::steps * scenes::Ramp::stepMs << " ms\n";
                ramped.add (tavo::values::nameOf (level.ref, plan.adatMode));
            }
            if (const auto result = runRamp (c, device, ramp); result != exitDone)
                return result;
            if (! c.confirm (plan.registersWritten (options.groups), code))
                return code;
        }

        juce::StringArray skipped = plan.skipped;
        auto* o = new juce::DynamicObject();
        o->setProperty ("device", index);
        o->setProperty ("written", writing);
        o->setProperty ("changes", changes);
        o->setProperty ("skipped", juce::var (skipped));
        o->setProperty ("ramped", ramped);
        o->setProperty ("backup", backup == juce::File() ? juce::var() : juce::var (backup.getFullPathName()));
        if (plan.clockNote.isNotEmpty())
            o->setProperty ("clock", plan.clockNote);
        pages.add (juce::var (o));
        return exitDone;
    }

    int load (CommandContext& c, const juce::File& file)
    {
        juce::String error;
        const auto root = readXmlFile (file, scenes::maxSceneFileBytes, error);
        if (root == nullptr)
            return c.fail (exitUsage, "cannot read the scene " + file.getFullPathName() + ": " + error);

        juce::Array<juce::var> pages;
        juce::String text;
        for (int i : chosenIndexes (c))
        {
            const auto* page = scenes::findPage (*root, i);
            if (page == nullptr)
            {
                text << "converter " << i << ": the scene has no page for it\n";
                continue;
            }
            if (const auto code = loadPage (c, i, *page, text, pages); code != exitDone)
                return code;
        }
        c.print (juce::var (pages), text);
        return exitDone;
    }

    /** scene slot N: recalls each chosen converter's slot N; scene slot N store keeps its state there. */
    int slot (CommandContext& c, int number, bool store)
    {
        namespace keys = tavo::settingsKeys;
        juce::PropertySet settings;
        juce::String error;
        // Stored into the file as read now; one that cannot be read safely is not overwritten.
        if (store && ! readSettingsFile (c.env.settingsFile, settings, error))
            return c.fail (exitUsage, "cannot store the slot: the settings file " + c.env.settingsFile.getFullPathName() + " cannot be read: " + error);

        juce::Array<juce::var> pages;
        juce::String text;
        for (int i : chosenIndexes (c))
        {
            auto& device = *c.session->devices()[(size_t) i];
            const auto serial = tavo::serialText (device.GetSerial());
            if (serial.isEmpty())
                return c.fail (exitUsage, "converter " + juce::String (i) + " has no serial number to keep slots by");

            if (store)
            {
                int code = exitDone;
                if (! readScene (c, device, code))
                    return code;
                keys::writeSceneSlot (settings, serial, number, scenes::slotText (device, JUCE_STRINGIFY (TAVO_VERSION)));
                text << "converter " << i << ": stored in slot " << number << "\n";
                pages.add (i);
                continue;
            }

            const auto kept = keys::readSceneSlot (c.settings, serial, number);
            if (kept.isEmpty())
                return c.fail (exitUsage, "converter " + juce::String (i) + ": slot " + juce::String (number) + " is empty");
            const auto root = scenes::readSlotText (kept, error);
            if (root == nullptr)
                return c.fail (exitUsage, "converter " + juce::String (i) + ": slot " + juce::String (number) + " cannot be read: " + error);
            if (const auto code = loadPage (c, i, *scenes::onlyPage (*root), text, pages); code != exitDone)
                return code;
        }

        if (store)
        {
            juce::MemoryOutputStream document;
            writePropertiesXml (settings.getAllProperties(), document);
            if (const auto written = writeFileWhole (c.env.settingsFile, document.getData(), document.getDataSize()); written.failed())
                return c.fail (exitUsage, "cannot write " + c.env.settingsFile.getFullPathName() + ": " + written.getErrorMessage());
        }
        c.print (juce::var (pages), text);
        return exitDone;
    }
} // namespace

int runScene (CommandContext& c)
{
    const auto& args = c.inv.arguments;
    const auto usage = "usage: tavoctl scene save FILE | tavoctl scene load FILE [--dry-run] [--only GROUPS] [--no-ramp] | tavoctl scene slot N [store]";
    const bool isSlot = args[0] == "slot";
    if (isSlot ? (args.size() != 2 && ! (args.size() == 3 && args[2] == "store")) : (args.size() != 2 || (args[0] != "save" && args[0] != "load")))
        return c.fail (exitUsage, usage);

    const bool storing = args[0] == "save" || (isSlot && args.size() == 3);
    const auto& options = c.inv.sceneLoad;
    const bool loadOptions = options.dryRun || options.groups != scenes::allGroups || ! options.ramp;
    if (storing && loadOptions)
        return c.fail (exitUsage, "--dry-run, --only and --no-ramp are for loading a scene");

    if (isSlot)
    {
        const auto n = args[1].getIntValue();
        if (! args[1].containsOnly ("0123456789") || n < 1 || n > tavo::settingsKeys::numSceneSlots)
            return c.fail (exitUsage, "the slot is a number from 1 to " + juce::String (tavo::settingsKeys::numSceneSlots));
        return slot (c, n, storing);
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    if (args[0] == "save" && ! file.getParentDirectory().isDirectory())
        return c.fail (exitUsage, "cannot write " + file.getFullPathName() + ": there is no folder " + file.getParentDirectory().getFullPathName());
    return args[0] == "save" ? save (c, file) : load (c, file);
}
} // namespace tavo::cli
