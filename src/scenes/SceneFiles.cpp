/*
 * Builds scene files from devices and turns the outcome of loads into text or JSON. Saving
 * assembles the whole XML tree in memory and only then hands its bytes to the file writer. The two
 * reporting functions take the same array of page entries, and both recognise a converter without
 * a scene page by the "inScene" property that pageNotInScene sets: the text gives it a line, the
 * JSON drops it. Fetching the registers that sceneReadRanges names is a separate step that must
 * come before a save.
 */
#include "scenes/SceneFiles.h"

#include "devices/protocol/RegisterMap.h"
#include "files/WholeFileWriter.h"
#include "scenes/ScenePlan.h"

namespace scenes
{
namespace
{
    juce::String plural (int n, const char* one, const char* many) { return juce::String (n) + " " + (n == 1 ? one : many); }

    juce::String changeText (const juce::var& change)
    {
        return change["name"].toString() + " " + change["from"].toString() + " -> " + change["to"].toString();
    }
} // namespace

std::vector<std::pair<int, int>> sceneReadRanges()
{
    using tavo::identityBlock, tavo::statusBlock, tavo::mixerBlocks;
    // Each pair is a first and a last register. The first range runs from the start of the
    // identity block to the end of the status block, and the second joins two mixer blocks the
    // same way, so three ranges cover five blocks.
    return { { identityBlock.first, statusBlock.last }, { mixerBlocks[0].first, mixerBlocks[1].last }, { mixerBlocks[2].first, mixerBlocks[2].last } };
}

juce::Result saveScene (const juce::File& file, const juce::String& version, const PaneFlags& panes, const LinkMasks& links,
                        const std::vector<std::pair<int, CMidiDevice*>>& pages)
{
    auto root = createScene (version, panes);
    // The link masks belong to the document, so each page's element gets the same ones.
    for (const auto& [index, device] : pages)
        savePage (root, index, device, links);
    return tavo::writeFileWhole (file, documentBytes (root));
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
        // The presence of the property decides, not its value, so an entry of a real load must not
        // carry "inScene" at all.
        if (page.hasProperty ("inScene"))
        {
            text << "converter " << index << ": the scene has no page for it\n";
            continue;
        }
        // getArray() gives nullptr when the property is missing or no array; the page then reports
        // 0 values.
        const auto* changes = page["changes"].getArray();
        const int n = changes != nullptr ? changes->size() : 0;
        text << "converter " << index << ": " << plural (n, "value", "values") << (options.dryRun ? " would change" : " changed") << "\n";
        if (page["clock"].isString())
            text << "  " << page["clock"].toString() << "\n";
        if (changes != nullptr)
            for (const auto& change : *changes)
                text << "  " << change["group"].toString() << ": " << changeText (change) << "\n";
        if (const auto* skipped = page["skipped"].getArray(); skipped != nullptr && ! skipped->isEmpty())
        {
            juce::StringArray names;
            for (const auto& name : *skipped)
                names.add (name.toString());
            text << "  skipped, not on this converter: " << names.joinIntoString (", ") << "\n";
        }
        // A page without a backup holds a void value here, which is not a string, so the line is
        // left out.
        if (page["backup"].isString())
            text << "  backup: " << page["backup"].toString() << "\n";
        if (const auto* ramped = page["ramped"].getArray())
            for (const auto& level : *ramped)
                text << "  ramp: " << changeText (level) << " in " << Ramp::steps << " steps over " << Ramp::steps * Ramp::stepMs << " ms\n";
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
