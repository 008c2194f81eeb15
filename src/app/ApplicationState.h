#pragma once

#include "devices/manager/ConnectionRecord.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tavo
{
/** The program's state as the main window sees it: the values the settings file persists while
    the program runs, and the few actions on them that reach beyond the window. The application
    object implements it and hands it to the window it owns; tests hand a fake. */
class ApplicationState
{
public:
    virtual ~ApplicationState() = default;

    // The same signatures as juce::JUCEApplication's, so the application's overrides serve both.
    virtual const juce::String getApplicationName() = 0;
    virtual const juce::String getApplicationVersion() = 0;

    /** -1 means Auto: the scale factor the system had at start-up. */
    virtual void setZoom (float newZoom) = 0;
    virtual void setAlwaysOnTop (bool shouldBeOnTop) = 0;

    /** The settings as loaded at start, where the main component reads its pane state; nullptr
        when there are none. */
    virtual juce::PropertySet* getStoredSettings() = 0;

    /** Saves the settings (saying so if they cannot be written) and quits. */
    virtual void requestQuit() = 0;

    bool useOpenGL = true;
    float zoom = 1.0f;
    bool alwaysOnTop = false;
    juce::Rectangle<int> windowBounds;
    juce::uint8 validConnections = 0;
    juce::String tcpipAddress;
    bool ignoreDrvUpdate = false;
    bool ignoreAppUpdate = false;
    bool updateCheckRequested = false;
    juce::uint8 numConnections = 0;
    std::array<ConnectionRecord, maxConnectionRecords> connections;
};
} // namespace tavo
