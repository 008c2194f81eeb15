#pragma once

#include "scenes/SceneDocument.h"
#include "scenes/SceneLoadOptions.h"

#include <utility>
#include <vector>

class CMidiDevice;

/** Scene files saved from and loaded into converters whose registers were just read, for
    tavoctl on its own links and for the control service alike: the registers to read first, the
    save, and what a load did as tavoctl prints it (the load itself is scenes/SceneLoader.h). The
    reads are the caller's: tavoctl waits for them, the service answers when they are in. */
namespace scenes
{
/** What a scene holds, to be read fresh before saving or loading: the identity and status
    blocks, the mixer's mute and output blocks, and the crosspoint volumes. */
std::vector<std::pair<int, int>> sceneReadRanges();

/** Writes the scene of the pages (connection index, its device) to the file, whole. */
juce::Result saveScene (const juce::File& file, const juce::String& version, const PaneFlags& panes, const LinkMasks& links,
                        const std::vector<std::pair<int, CMidiDevice*>>& pages);

/** The entry of a converter the scene has no page for: {"device": index, "inScene": false}. */
juce::var pageNotInScene (int index);

/** What the loads did (SceneLoader::pageJson, or pageNotInScene), as tavoctl prints it: a line
    per converter, the clock first, one line per value changed with its group, what was skipped,
    the backup and the levels that rose in steps. */
juce::String loadText (const juce::Array<juce::var>& pages, const LoadOptions& options);

/** The loads as tavoctl prints them in JSON: the converters the scene has a page for. */
juce::var loadJson (const juce::Array<juce::var>& pages);
} // namespace scenes
