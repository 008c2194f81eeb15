#pragma once

#include "app/AlertNotifier.h"
#include "app/ApplicationState.h"
#include "app/Version.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainAppWindow;
class SettingsStore;
namespace tavo { class DisplayLossWatch; class HeadlessHost; class QuitSignals; class WindowPainting; class RemoteControlHost; }
namespace tavo::service { class ControlEndpoint; class ServiceRunner; }

/** The application object: owns the main window and the settings store, and holds every value
    the settings file persists while the program runs (the state it hands to its window). */
class TavoRemoteApplication : public juce::JUCEApplication,
                              public tavo::ApplicationState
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

    // ApplicationState
    void setZoom (float newZoom) override;
    void setAlwaysOnTop (bool shouldBeOnTop) override;
    juce::PropertySet* getStoredSettings() override;
    void requestQuit() override { systemRequestedQuit(); }

    MainAppWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    std::unique_ptr<MainAppWindow> mainWindow;
    std::unique_ptr<SettingsStore> settingsStore;
    float systemScaleFactor = 1.0f;

private:
    /** The connection to the display broke: quit as the window does, with exit code 1. */
    void displayClosed();

    /** --headless: the device manager and the control service alone. */
    void startHeadless (const juce::StringArray& arguments);

    /** Takes the control socket for this program; false when another one of this user owns it
        (for a window: that program's window is brought to the front instead, and this one
        quits). Without a usable socket folder the window runs without the service. */
    bool claimControlSocket (bool headless);

    /** Lets other programs of the user reach the window's converters. */
    void startControlService();

    /** Starts or stops the remote listeners as the stored settings say (at start, and when the
        "Remote Control" dialog changed them); what could not start is shown in a message box. */
    void applyRemoteControl();

    tavo::AlertNotifier alerts; // message boxes raised by link code
    std::unique_ptr<tavo::QuitSignals> quitSignals;
    std::unique_ptr<tavo::DisplayLossWatch> displayWatch;
    std::unique_ptr<tavo::WindowPainting> windowPainting;
    std::unique_ptr<tavo::service::ControlEndpoint> controlEndpoint; // until the service takes it
    std::unique_ptr<tavo::service::ServiceRunner> controlService;
    std::unique_ptr<tavo::HeadlessHost> headless;
    std::unique_ptr<tavo::RemoteControlHost> remoteControl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavoRemoteApplication)
};
