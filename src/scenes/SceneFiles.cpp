#include "scenes/SceneFiles.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterMap.h"
#include "devices/protocol/RegisterNames.h"
#include "devices/values/DeviceValues.h"
#include "files/WholeFileWriter.h"

#include <set>

namespace scenes
{
namespace
{
    /** The values a scene load writes: trims, digital I/O, levels, the mixer and the outputs. */
    constexpr tavo::values::Family sceneFamilies[] = {
        tavo::values::Family::lineInTrim,   tavo::values::Family::lineOutTrim, tavo::values::Family::digitalIo,
        tavo::values::Family::analogLevel,  tavo::values::Family::outputVolume, tavo::values::Family::outputMute,
        tavo::values::Family::outputDim,    tavo::values::Family::mix,          tavo::values::Family::mixMute,
    };

    /** Every register loading may write. */
    std::vector<int> sceneRegisters()
    {
        std::set<int> addresses;
        for (auto family : sceneFamilies)
            for (int i = 0; i < tavo::values::rowOf (family).count; ++i)
                for (const auto& span : tavo::values::registersOf ({ family, i }))
                    addresses.insert (span.address);
        return { addresses.begin(), addresses.end() };
    }

    using Image = std::vector<uint8_t>;
    Image imageOf (const CMidiDevice& device) { return { device.GetImage(), device.GetImage() + CMidiDevice::imageSize }; }

    juce::var changeJson (int address, const uint8_t* before, const uint8_t* after)
    {
        const auto ref = tavo::valueAt (address);
        auto* o = new juce::DynamicObject();
        o->setProperty ("name", ref.reg != nullptr ? juce::var (ref.label()) : juce::var());
        o->setProperty ("address", address);
        o->setProperty ("from", tavo::describeValue (ref, before));
        o->setProperty ("to", tavo::describeValue (ref, after));
        return juce::var (o);
    }

    juce::String changeText (const juce::var& change)
    {
        const auto name = change["name"];
        const auto address = change["address"].toString();
        return (name.isString() ? name.toString() + " (" + address + ")" : address) + ": " + change["from"].toString() + " -> " + change["to"].toString();
    }
} // namespace

std::vector<std::pair<int, int>> sceneReadRanges()
{
    using tavo::identityBlock, tavo::statusBlock, tavo::mixerBlocks;
    return { { identityBlock.first, statusBlock.last }, { mixerBlocks[0].first, mixerBlocks[1].last }, { mixerBlocks[2].first, mixerBlocks[2].last } };
}

juce::Result saveScene (const juce::File& file, const juce::String& version, const PaneFlags& panes, const LinkMasks& links,
                        const std::vector<std::pair<int, CMidiDevice*>>& pages)
{
    auto root = createScene (version, panes);
    for (const auto& [index, device] : pages)
        savePage (root, index, device, links);
    return tavo::writeFileWhole (file, documentBytes (root));
}

PageLoad loadPage (const juce::XmlElement& page, CMidiDevice& device, int index, const LoadOptions& options, const juce::String& stepName)
{
    // What loading changes, computed in a dry run of the device; the real load then writes
    // exactly as the application does.
    const auto before = imageOf (device);
    Image after;
    LinkMasks links;
    {
        CSysExRegisters::DryRun dryRun (device);
        restorePage (page, &device, links);
        after = imageOf (device);
    }

    PageLoad load;
    if (! options.dryRun)
    {
        CSysExRegisters::Transaction step (device, stepName);
        restorePage (page, &device, links);
        load.written = sceneRegisters();
    }

    juce::Array<juce::var> changes;
    for (int a = 0; a < registerSpaceSize; ++a)
        if (before[(size_t) a] != after[(size_t) a])
            changes.add (changeJson (a, before.data(), after.data()));
    auto* o = new juce::DynamicObject();
    o->setProperty ("device", index);
    o->setProperty ("written", ! options.dryRun);
    o->setProperty ("changes", changes);
    load.json = juce::var (o);
    return load;
}

juce::var pageNotInScene (int index)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("device", index);
    o->setProperty ("inScene", false);
    return juce::var (o);
}

juce::String loadText (const juce::Array<juce::var>& pages, const LoadOptions& options)
{
    juce::String text;
    for (const auto& page : pages)
    {
        const auto index = page["device"].toString();
        if (page.hasProperty ("inScene"))
        {
            text << "converter " << index << ": the scene has no page for it\n";
            continue;
        }
        const auto* changes = page["changes"].getArray();
        const int n = changes != nullptr ? changes->size() : 0;
        text << "converter " << index << ": " << n << (n == 1 ? " register " : " registers ") << (options.dryRun ? "would change" : "changed") << "\n";
        if (changes != nullptr)
            for (const auto& change : *changes)
                text << "  " << changeText (change) << "\n";
    }
    return text;
}

juce::var loadJson (const juce::Array<juce::var>& pages)
{
    juce::Array<juce::var> loaded;
    for (const auto& page : pages)
        if (! page.hasProperty ("inScene"))
            loaded.add (page);
    return loaded;
}
} // namespace scenes
