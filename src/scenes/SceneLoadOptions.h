#pragma once

/** How a scene is loaded into the converters; tavoctl and the control service pass it through
    to the one load of scenes/SceneFiles.h. */
namespace scenes
{
struct LoadOptions
{
    bool dryRun = false; // --dry-run: what would change is told, nothing is written
};
} // namespace scenes
