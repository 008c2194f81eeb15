// scene save and scene load: the application's scene files, through the same document code.
#include "cli/Commands.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterNames.h"
#include "devices/values/DeviceValues.h"
#include "files/SafeXmlReader.h"
#include "files/WholeFileWriter.h"
#include "scenes/SceneDocument.h"

#include <set>

namespace tavo::cli
{
namespace
{
    /** What a scene holds, read fresh before saving or loading: the identity and status blocks
        in one read, the mixer's mute and output blocks in one, and the crosspoint volumes. */
    constexpr RegisterBlock sceneBlocks[] = { { identityBlock.first, statusBlock.last }, { mixerBlocks[0].first, mixerBlocks[1].last }, mixerBlocks[2] };

    /** The values a scene load writes: trims, digital I/O, levels, the mixer and the outputs. */
    constexpr tavo::values::Family sceneFamilies[] = {
        tavo::values::Family::lineInTrim,   tavo::values::Family::lineOutTrim, tavo::values::Family::digitalIo,
        tavo::values::Family::analogLevel,  tavo::values::Family::outputVolume, tavo::values::Family::outputMute,
        tavo::values::Family::outputDim,    tavo::values::Family::mix,          tavo::values::Family::mixMute,
    };

    using Image = std::vector<uint8_t>;
    Image imageOf (const CMidiDevice& device) { return { device.GetImage(), device.GetImage() + CMidiDevice::imageSize }; }

    /** The registers whose values differ between two images. */
    std::vector<int> differences (const uint8_t* before, const uint8_t* after)
    {
        std::vector<int> changed;
        for (int a = 0; a < registerSpaceSize; ++a)
            if (before[a] != after[a])
                changed.push_back (a);
        return changed;
    }

    juce::String changeText (int address, const uint8_t* before, const uint8_t* after)
    {
        const auto ref = valueAt (address);
        if (ref.reg == nullptr)
            return juce::String (address) + ": " + juce::String (before[address]) + " -> " + juce::String (after[address]);
        return ref.label() + " (" + juce::String (ref.address) + "): " + describeValue (ref, before) + " -> " + describeValue (ref, after);
    }

    juce::var changeJson (int address, const uint8_t* before, const uint8_t* after)
    {
        const auto ref = valueAt (address);
        auto* o = new juce::DynamicObject();
        o->setProperty ("name", ref.reg != nullptr ? juce::var (ref.label()) : juce::var());
        o->setProperty ("address", address);
        o->setProperty ("from", describeValue (ref, before));
        o->setProperty ("to", describeValue (ref, after));
        return juce::var (o);
    }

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

    /** Every register loading may write: trims, digital I/O, levels, the mixer and outputs. */
    std::vector<int> sceneRegisters()
    {
        std::set<int> addresses;
        for (auto family : sceneFamilies)
            for (int i = 0; i < tavo::values::rowOf (family).count; ++i)
                for (const auto& span : tavo::values::registersOf ({ family, i }))
                    addresses.insert (span.address);
        return { addresses.begin(), addresses.end() };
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
            auto& device = *c.session->devices()[(size_t) i];
            const auto* page = scenes::findPage (*root, i);
            if (page == nullptr)
            {
                text << "converter " << i << ": the scene has no page for it\n";
                continue;
            }

            int code = exitDone;
            if (! readScene (c, device, code))
                return code;

            // What loading changes, computed in a dry run of the device; the real load then writes
            // exactly as the application does.
            const auto before = imageOf (device);
            Image after;
            scenes::LinkMasks links;
            {
                CSysExRegisters::DryRun dryRun (device);
                scenes::restorePage (*page, &device, links);
                after = imageOf (device);
            }
            const auto changed = differences (before.data(), after.data());

            if (! c.inv.dryRun)
            {
                scenes::restorePage (*page, &device, links);
                if (! c.confirm (sceneRegisters(), code))
                    return code;
            }

            juce::Array<juce::var> changes;
            text << "converter " << i << ": " << (int) changed.size() << (changed.size() == 1 ? " register " : " registers ")
                 << (c.inv.dryRun ? "would change" : "changed") << "\n";
            for (int a : changed)
            {
                changes.add (changeJson (a, before.data(), after.data()));
                text << "  " << changeText (a, before.data(), after.data()) << "\n";
            }
            auto* o = new juce::DynamicObject();
            o->setProperty ("device", i);
            o->setProperty ("written", ! c.inv.dryRun);
            o->setProperty ("changes", changes);
            pages.add (juce::var (o));
        }
        c.print (juce::var (pages), text);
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
    return args[0] == "save" ? save (c, file) : load (c, file);
}
} // namespace tavo::cli
