#pragma once

#include "app/SettingsWindowState.h"
#include "devices/manager/DeviceManager.h"
#include "platform/TickClock.h"
#include "ui/dialogs/SupportReport.h"
#include "window/TooltipsOnMouse.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

class MainComponent;
class HistoryWindow;
class ReconnectCheck;
class SceneCommands;
namespace tavo { class ApplicationState; class SystemRestart; }
namespace scenes { class LoadRunner; class QuickSlots; }

/** The program's only top-level window: owns the device layer, the main component, the command
    manager with every menu command, and an optional OpenGL context. */
class MainAppWindow : public juce::DocumentWindow,
                      public juce::ApplicationCommandTarget,
                      public juce::FileDragAndDropTarget,
                      private juce::OpenGLRenderer,
                      private DeviceManagerHost,
                      public tavo::SettingsWindowState
{
public:
    /** The window reads and changes the program's state through appState, which outlives it.
        The links come from the factory (the system's links unless a test hands its own). */
    MainAppWindow (tavo::ApplicationState& appState, const juce::String& title, std::unique_ptr<LinkFactory> links = {});
    ~MainAppWindow() override;

    void closeButtonPressed() override;

    /** Keeps the window resizable up to the area of all displays. */
    void updateResizeLimits();

    // Commands
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;
    juce::ApplicationCommandManager& getCommandManager() noexcept { return *commandManager; }

    /** Builds the main menu for the current device. */
    juce::PopupMenu createMainMenu();

    // Dropped scene files
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Reads a scene file and shows what it would change ("Open Scene"); nothing is written
        until the preview's "Apply". */
    void restoreScene (const juce::File& file);
    void saveScene (const juce::File& file);
    /** Previews, applies, backs up, ramps and keeps the quick slots. */
    SceneCommands& getSceneCommands() noexcept { return *sceneCommands; }
    /** Where the scene loads of the window and of the control service on its converters run,
        and the quick slots both recall and store: the service is given them. */
    scenes::LoadRunner& getSceneLoads() noexcept { return *sceneLoads; }
    scenes::QuickSlots& getQuickSlots() noexcept { return *quickSlots; }

    DeviceManager& getDeviceManager() noexcept { return *devices; }
    const std::vector<CMidiDevice*>& getActiveDevices() const noexcept { return devices->getActiveDevices(); }

    /** What happens after the adapter settings dialog closes: its restart choice (3) restarts
        the computer through the restart seam. */
    void handleAdapterSettingsResult (int modalResult);
    MainComponent* getMainComponent() const noexcept { return mainComponent.get(); }
    tavo::ApplicationState& getApplicationState() noexcept { return appState; }
    juce::String getApplicationVersion() const;
    /** The History window once it was opened, else nullptr. */
    HistoryWindow* getHistoryWindow() const noexcept { return historyWindow.get(); }
    /** What asks about a converter that comes back with other values. */
    ReconnectCheck& getReconnectCheck() const noexcept { return *reconnect; }
    int getGlMajorVersion() const noexcept { return glMajorVersion; }
    bool isUsingOpenGL() const noexcept { return openGLContext.isAttached(); }

    /** Whether an OpenGL renderer string names a rasteriser that runs on the CPU. */
    static bool isSoftwareRenderer (const juce::String& renderer);

    /** Called when the "Remote Control" dialog stored new settings: the application starts or
        stops its remote listeners. */
    std::function<void()> onRemoteControlChanged;

    /** Replaces the computer restart that follows the adapter settings dialog (tests). */
    void setSystemRestart (tavo::SystemRestart* restart) noexcept { systemRestart = restart; }

    // What the settings store saves at exit
    juce::Rectangle<int> getBoundsToSave() const override { return getBounds(); }
    void savePaneState (juce::PropertySet& settings) override;

    /** One 16 ms tick of the device service loop. */
    void timerCallback();

    /** After the display is lost: the goodbye to every converter, leaving the window alone,
        whose teardown would call into the broken X connection (and can wait there forever). */
    void closeDevicesAfterDisplayLoss();

    /** What the about box reports, from the application and the device list. */
    SupportFacts gatherSupportFacts();

private:
    // DeviceManagerHost
    juce::uint8 getValidConnections() override;
    void setValidConnections (juce::uint8 mask) override;
    juce::String getTcpipAddress() override;
    void setNumConnections (juce::uint8 count) override;
    void setConnectionRecord (int slot, const ConnectionRecord& record) override;
    bool isShowingAnalyserPage() override;
    bool isMinimised() override;
    void refreshMainComponent() override;

    // OpenGLRenderer
    void newOpenGLContextCreated() override;
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    /** Detaches OpenGL when the renderer reported version 1 (for good: the setting is cleared)
        or draws in software (for this run only). */
    bool turnOpenGLOffIfUnsuitable();
    void showDialog (juce::Component& content, const juce::String& title, int& modalResult);
    void restoreDefaults();
    /** The undo history of the converter shown, or nullptr. */
    tavo::UndoHistory* shownHistory() const;
    /** Opens the History window, or brings it to the front. */
    void showHistory();
    void showConnectionDialog();
    void showRemoteControlDialog();
    void showAboutBox();
    void showAdapterSettings();
    void chooseScene (bool forSaving);

    TooltipsOnMouse tooltips;
    std::unique_ptr<LinkFactory> linkFactory;
    std::unique_ptr<DeviceManager> devices;
    juce::OpenGLContext openGLContext;
    std::atomic<int> glMajorVersion { 0 };
    std::atomic<bool> softwareRenderer { false };
    juce::String glRendererName; // written before softwareRenderer is set
    juce::LookAndFeel_V4 lookAndFeel;
    tavo::ApplicationState& appState;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<MainComponent> mainComponent;
    std::unique_ptr<scenes::LoadRunner> sceneLoads;
    juce::PropertySet sessionSlots; // the slots while there are no stored settings
    std::unique_ptr<scenes::QuickSlots> quickSlots;
    std::unique_ptr<SceneCommands> sceneCommands;
    tavo::SystemRestart* systemRestart = nullptr;
    std::unique_ptr<juce::FileChooser> sceneChooser;
    std::unique_ptr<HistoryWindow> historyWindow;
    std::unique_ptr<ReconnectCheck> reconnect;
    std::unique_ptr<tavo::TickClock::Subscription> ticks;
    static constexpr juce::uint32 minimisedCheckIntervalMs = 250;
    juce::uint32 minimisedCheckedAt = 0;
    bool minimised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
