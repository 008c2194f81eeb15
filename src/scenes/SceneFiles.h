#pragma once

#include "scenes/SceneDocument.h"
#include "scenes/SceneLoadOptions.h"

#include <utility>
#include <vector>

class CMidiDevice;

/** Scene files saved from and loaded into converters whose registers were just read, for
    tavoctl on its own links and for the control service alike: the registers to read first, the
    load with what it changes, and the registers it wrote, to read back. The reads themselves are
    the caller's: tavoctl waits for them, the service answers when they are in. */
namespace scenes
{
/** What a scene holds, to be read fresh before saving or loading: the identity and status
    blocks, the mixer's mute and output blocks, and the crosspoint volumes. */
std::vector<std::pair<int, int>> sceneReadRanges();

/** Writes the scene of the pages (connection index, its device) to the file, whole. */
juce::Result saveScene (const juce::File& file, const juce::String& version, const PaneFlags& panes, const LinkMasks& links,
                        const std::vector<std::pair<int, CMidiDevice*>>& pages);

/** One page loaded. */
struct PageLoad
{
    /** {"device": index, "written": bool, "changes": [{"name", "address", "from", "to"}]}. */
    juce::var json;
    /** The registers the load wrote, to confirm by reading them back; empty for a dry run. */
    std::vector<int> written;
};

/** Loads the page's element into the device: what it changes is found in a dry run of the
    device, then (unless options.dryRun) written as the application's Open Scene writes it, in
    one transaction named stepName. The page's link masks are left to the application. */
PageLoad loadPage (const juce::XmlElement& page, CMidiDevice& device, int index, const LoadOptions& options, const juce::String& stepName);

/** The entry of a converter the scene has no page for: {"device": index, "inScene": false}. */
juce::var pageNotInScene (int index);

/** What the loads did, as tavoctl prints it: a line per converter, one per register changed. */
juce::String loadText (const juce::Array<juce::var>& pages, const LoadOptions& options);

/** The loads as tavoctl prints them in JSON: the converters the scene has a page for. */
juce::var loadJson (const juce::Array<juce::var>& pages);
} // namespace scenes
