#pragma once

#include "app/AlertNotifier.h"
#include "app/Version.h"
#include "devices/manager/ConnectionRecord.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class MainAppWindow;
class SettingsStore;
namespace tavo { class QuitSignals; }

/** The application object: owns the main window and the settings store, and holds every value
    the settings file persists while the program runs. */
class TavoRemoteApplication : public juce::JUCEApplication
{
public:
    TavoRemoteApplication();
    ~TavoRemoteApplication() override;

    const juce::String getApplicationName() override { return "Tavo Remote"; }
    const juce::String getApplicationVersion() override { return tavo::applicationVersion; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    /** saveSettingsForQuit, then quits. */
    void systemRequestedQuit() override;

    /** Saves the settings while a message box can still say they could not be written: once the
        quit message is posted no modal box can run. */
    void saveSettingsForQuit();

    virtual juce::PropertiesFile::Options getPropertiesFileOptions (const juce::String& name);

    /** -1 means Auto: the scale factor the system had at start-up. */
    void setZoom (float newZoom);
    void setAlwaysOnTop (bool shouldBeOnTop);

    MainAppWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** Called by the main window's constructor: it becomes the one main window
        (a previous one is destroyed). */
    void registerMainWindow (MainAppWindow* window);

    std::unique_ptr<MainAppWindow> mainWindow;
    std::unique_ptr<SettingsStore> settingsStore;
    float systemScaleFactor = 1.0f;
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

private:
    tavo::AlertNotifier alerts; // message boxes raised by link code
    std::unique_ptr<tavo::QuitSignals> quitSignals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavoRemoteApplication)
};

/** The running application, or nullptr when there is none (tests, tools). */
TavoRemoteApplication* getApp();
