#pragma once

#include "app/SettingsStorage.h"
#include "app/SettingsWindowState.h"

#include <functional>
#include <memory>

class TavoRemoteApplication;

/** The settings file TavoRemote.xml: loaded into the application's fields at start, written back
    (with the live window's bounds and pane state) once, when the store is destroyed at exit. */
class SettingsStore
{
public:
    /** Opens the storage the store reads and writes, from the application's properties-file options. */
    using StorageOpener = std::function<std::unique_ptr<tavo::SettingsStorage> (const juce::PropertiesFile::Options&)>;

    /** The live main window's state at saving, or nullptr when there is no main window. */
    using WindowStateSource = std::function<tavo::SettingsWindowState*()>;

    /** Without arguments the store uses the file in the application-data folder and the
        application's main window. */
    explicit SettingsStore (TavoRemoteApplication& app,
                            StorageOpener openStorage = {},
                            WindowStateSource windowState = {});

    /** Saves, then writes the storage if anything changed. */
    ~SettingsStore();

    /** Opens the settings and copies every stored value into the application. */
    void load();

    /** Copies the application's values, the window bounds and the pane state into the settings.
        The storage is written when the store is destroyed. */
    void save();

    /** Saves and writes the storage now (the program is about to quit, and can still say so if
        the file cannot be written). False when it could not be written; the log says why. */
    bool saveNow();

    /** Why the settings could not be written, in words for a message box; empty when they were. */
    juce::String getWriteFailure() const;

    /** The settings as loaded, where the main component reads its pane state; nullptr before load. */
    juce::PropertySet* getProperties() const noexcept;

private:
    void loadConnections (const juce::PropertySet& settings);
    void saveConnections (juce::PropertySet& settings) const;
    bool writeStorage();

    TavoRemoteApplication& application;
    StorageOpener openStorage;
    WindowStateSource windowState;
    std::unique_ptr<tavo::SettingsStorage> storage;
    juce::String failureLogged;

    JUCE_DECLARE_NON_COPYABLE (SettingsStore)
};

namespace tavo
{
/** The settings file named by the options (applicationName + "." + filenameSuffix) in the
    application-data folder, the one that also holds the log. */
juce::File settingsFileFor (const juce::PropertiesFile::Options& options);

/** 1060 × 780 centred on the given display area: the window's place when none is stored. */
juce::Rectangle<int> defaultWindowBounds (juce::Rectangle<int> userArea);

/** A stored "WindowPosition" as the program uses it: the position kept (within a range that
    cannot overflow), the size at least the smallest window and at most the displays' area, so
    that a size no screen has is neither used nor saved back. */
juce::Rectangle<int> windowBoundsFromSetting (const juce::String& text, juce::Rectangle<int> displaysArea);

/** A stored "Zoom" as the program uses it: a number within the Zoom menu's range, or -1 (Auto)
    for -1 and for anything else (0, negative, NaN, infinite, huge or not a number). */
float zoomFromSetting (const juce::String& text);

/** The message shown when the settings cannot be written as the program quits. */
juce::String settingsNotSavedMessage (const juce::String& reason);
} // namespace tavo
