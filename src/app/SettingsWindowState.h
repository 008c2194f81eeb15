#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavo
{
/** The smallest window size the program sets or keeps. */
inline constexpr int minimumWindowWidth = 320;
inline constexpr int minimumWindowHeight = 240;

/** What the settings store reads from the live main window when it saves at exit.
    The main window provides it; tests give a fake. */
class SettingsWindowState
{
public:
    virtual ~SettingsWindowState() = default;

    /** The window's current bounds, saved as "WindowPosition". */
    virtual juce::Rectangle<int> getBoundsToSave() const = 0;

    /** Writes the main component's pane state ("CurrentPage", "ShowAdapter", "ShowXBay",
        then each device page's keys). */
    virtual void savePaneState (juce::PropertySet& settings) = 0;
};
} // namespace tavo
