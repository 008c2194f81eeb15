#include "window/MainAppWindow.h"

#include "window/HistoryWindow.h"
#include "window/ReconnectCheck.h"

#include "app/ApplicationState.h"
#include "app/SystemReport.h"
#include "app/links/SystemLinkFactory.h"
#include "log/ProgramLog.h"
#include "devices/protocol/CMidiDevice.h"
#include "platform/DisplayConnection.h"
#include "platform/MillisecondClock.h"
#include "platform/Notifier.h"
#include "platform/SystemRestart.h"
#include "files/SafeXmlReader.h"
#include "files/WholeFileWriter.h"
#include "scenes/LoadRunner.h"
#include "scenes/QuickSlots.h"
#include "scenes/SceneDocument.h"
#include "ui/controls/SharedBoldFont.h"
#include "window/CommandTable.h"
#include "window/MainComponent.h"
#include "window/SceneCommands.h"


MainAppWindow::MainAppWindow (tavo::ApplicationState& state, const juce::String& title, std::unique_ptr<LinkFactory> links)
    : juce::DocumentWindow (title, juce::Colour (0xFF3F3F3F),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      linkFactory (links != nullptr ? std::move (links) : createSystemLinkFactory()),
      appState (state)
{
    devices = std::make_unique<DeviceManager> (*linkFactory, static_cast<DeviceManagerHost&> (*this));

    logLine (systemReport());

    devices->buildDeviceList();

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* c = juce::Desktop::getInstance().getComponent (i))
            c->sendLookAndFeelChange();

    if (appState.useOpenGL)
    {
        openGLContext.setRenderer (this);
        openGLContext.attachTo (*this);
    }

    createSharedBoldFont();

    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    setTitleBarTextCentred (false);
    setUsingNativeTitleBar (false);
    updateResizeLimits();
    setBounds (appState.windowBounds.getX(), appState.windowBounds.getY(), 1060, 780);

    sceneLoads = std::make_unique<scenes::LoadRunner> (*devices);
    quickSlots = std::make_unique<scenes::QuickSlots> (*devices, *sceneLoads, std::make_unique<scenes::SettingsSlots> ([this]() -> juce::PropertySet&
    {
        auto* stored = appState.getStoredSettings();
        return stored != nullptr ? *stored : sessionSlots;
    }));
    sceneCommands = std::make_unique<SceneCommands> (*this);
    mainComponent = std::make_unique<MainComponent> (*this, appState);
    setContentNonOwned (mainComponent.get(), true);
    reconnect = std::make_unique<ReconnectCheck> (*devices, *this);

    timerCallback();

    if (auto* settings = appState.getStoredSettings())
        mainComponent->restorePaneState (*settings);

    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF202020));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFFFFFFF));
    lookAndFeel.setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xFFFFFFFF));
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFF3F3F3F));
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::DocumentWindow::textColourId, juce::Colour (0xFFFFFFFF));

    commandManager->registerAllCommandsForTarget (this);
    // The window is the only command target. Without this the manager looks for it through the
    // keyboard focus, and finds nothing while the window is not the active one (the menu button
    // then does nothing and menu items show no ticks).
    commandManager->setFirstCommandTarget (this);
    addKeyListener (commandManager->getKeyMappings());

    setOpaque (true);

    // Counted from the timer's start, so that its first tick rescans when no device was found.
    devices->restartTickCount();
    ticks = tavo::TickClock::subscribe (16, [this] { timerCallback(); });
}

MainAppWindow::~MainAppWindow()
{
    ticks.reset();
    historyWindow.reset();
    reconnect.reset(); // keeps every converter's values while they are there
    clearContentComponent();
    mainComponent.reset();
    sceneCommands.reset();
    quickSlots.reset();
    sceneLoads.reset(); // the ramps end while the devices are there
    devices.reset(); // command 2 to every active device, then devices, links and the mixer handle
    destroySharedBoldFont();
    removeKeyListener (commandManager->getKeyMappings());
    commandManager.reset();
    if (openGLContext.isAttached())
        openGLContext.detach();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void MainAppWindow::closeDevicesAfterDisplayLoss()
{
    ticks.reset();
    devices.reset(); // command 2 to every active device; the pages hear each one leave
}

void MainAppWindow::closeButtonPressed()
{
    // Through the application, which saves the settings while it can still say they failed.
    appState.requestQuit();
}

void MainAppWindow::updateResizeLimits()
{
    setResizable (true, true);
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    setResizeLimits (tavo::minimumWindowWidth, tavo::minimumWindowHeight,
                     juce::jmax (tavo::minimumWindowWidth, area.getWidth()), juce::jmax (tavo::minimumWindowHeight, area.getHeight()));
}

void MainAppWindow::timerCallback()
{
    // Once the display is gone the quit is on its way; the OpenGL detach below would wait on
    // the broken connection's lock.
    if (tavo::DisplayLossWatch::hasLostDisplay())
        return;
    // Detaching waits for the render thread to finish: that tick does nothing else, so that it
    // never adds to a scan's wait.
    if (turnOpenGLOffIfUnsuitable())
        return;
    devices->timerTick();
    sceneCommands->tick();
    if (reconnect != nullptr)
        reconnect->tick();
}

bool MainAppWindow::isSoftwareRenderer (const juce::String& renderer)
{
    // Mesa's and other stacks' rasterisers that run on the CPU: every frame of the whole window
    // would be drawn in software, at many times the cost of JUCE's own software painting.
    for (const char* name : { "llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe", "swiftshader",
                              "gdi generic", "microsoft basic render" })
        if (renderer.containsIgnoreCase (name))
            return true;
    return false;
}

bool MainAppWindow::turnOpenGLOffIfUnsuitable()
{
    const bool tooOld = glMajorVersion == 1;
    const bool software = softwareRenderer.exchange (false);
    if (! tooOld && ! software)
        return false;

    openGLContext.detach();
    openGLContext.setRenderer (nullptr);
    glMajorVersion = 0;
    repaint();

    if (software)
    {
        // The setting stays: a later start on a machine with a graphics driver uses OpenGL.
        logLine ("OpenGL renderer [" + glRendererName + "] draws in software: the window is painted without OpenGL for this run.");
        return true;
    }
    appState.useOpenGL = false;
    return true;
}

void MainAppWindow::newOpenGLContextCreated()
{
    using namespace juce::gl;
    const auto* version = reinterpret_cast<const char*> (glGetString (GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*> (glGetString (GL_RENDERER));
    glRendererName = renderer != nullptr ? juce::String (renderer) : juce::String();
    glMajorVersion = version != nullptr ? juce::String (version).getIntValue() : 0;
    softwareRenderer = isSoftwareRenderer (glRendererName); // read by the timer on the message thread
}

//==============================================================================
juce::uint8 MainAppWindow::getValidConnections()
{
    return appState.validConnections;
}

void MainAppWindow::setValidConnections (juce::uint8 mask)
{
    appState.validConnections = mask;
}

juce::String MainAppWindow::getTcpipAddress()
{
    return appState.tcpipAddress;
}

void MainAppWindow::setNumConnections (juce::uint8 count)
{
    appState.numConnections = count;
}

void MainAppWindow::setConnectionRecord (int slot, const ConnectionRecord& record)
{
    if (juce::isPositiveAndBelow (slot, maxConnectionRecords))
        appState.connections[(size_t) slot] = record;
}

bool MainAppWindow::isShowingAnalyserPage()
{
    return mainComponent != nullptr && mainComponent->currentPage == tavo::Page::analyser;
}

bool MainAppWindow::isMinimised()
{
    // Asked on every meter block; on X11 each answer is a round trip to the server, so one
    // answer serves for a quarter of a second.
    const auto now = tavo::millisecondCounter();
    if (minimisedCheckedAt == 0 || now - minimisedCheckedAt >= minimisedCheckIntervalMs)
    {
        auto* peer = getPeer();
        minimised = peer != nullptr && peer->isMinimised();
        minimisedCheckedAt = juce::jmax (1u, now);
    }
    return minimised;
}

void MainAppWindow::refreshMainComponent()
{
    if (mainComponent != nullptr)
        mainComponent->refresh();
}

void MainAppWindow::savePaneState (juce::PropertySet& settings)
{
    if (mainComponent != nullptr)
        mainComponent->savePaneState (settings);
}

//==============================================================================
void MainAppWindow::filesDropped (const juce::StringArray& files, int, int)
{
    // The first dropped scene is the one previewed (of several, the first always won).
    for (const auto& path : files)
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).exists())
        {
            restoreScene (juce::File (path));
            return;
        }
}

void MainAppWindow::restoreScene (const juce::File& file)
{
    logLine ("Open scene " + file.getFullPathName());

    // Only a regular file under the cap, parsed without document types or deep nesting: a file
    // handed to us can neither make the program read another file nor hang or crash it.
    juce::String error;
    auto root = tavo::readXmlFile (file, scenes::maxSceneFileBytes, error);
    if (root == nullptr)
    {
        logLine ("Open scene: [" + file.getFullPathName() + "] is not a scene file: " + error);
        tavo::notifyUser ("Open Scene", file.getFullPathName() + " is not a scene file: " + error + ".");
        return;
    }

    sceneCommands->open (std::shared_ptr<const juce::XmlElement> (root.release()), "Open Scene " + file.getFileName());
}

juce::String MainAppWindow::getApplicationVersion() const { return appState.getApplicationVersion(); }

void MainAppWindow::saveScene (const juce::File& file)
{
    logLine ("Save scene " + file.getFullPathName());
    if (mainComponent == nullptr)
        return;
    const auto document = scenes::documentBytes (mainComponent->createScene (appState.getApplicationVersion()));

    // Replaced whole or not at all: a full disk leaves the previous scene, and says so.
    const auto written = tavo::writeFileWhole (file, document);
    if (written.failed())
    {
        logLine ("SaveScene failed: " + written.getErrorMessage());
        tavo::notifyUser ("Save Scene", "The scene could not be saved: " + written.getErrorMessage() + ".");
    }
}

void MainAppWindow::chooseScene (bool forSaving)
{
    sceneChooser = std::make_unique<juce::FileChooser> (forSaving ? "Save Scene" : "Open Scene",
                                                        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                        "*.trs");
    const int chooserFlags = forSaving ? (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                          | juce::FileBrowserComponent::warnAboutOverwriting)
                                       : (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    juce::Component::SafePointer<MainAppWindow> safeThis (this);
    sceneChooser->launchAsync (chooserFlags, [safeThis, forSaving] (const juce::FileChooser& chooser)
    {
        const auto file = chooser.getResult();
        if (safeThis == nullptr || file == juce::File())
            return;
        if (forSaving)
            safeThis->saveScene (file);
        else
            safeThis->restoreScene (file);
    });
}

void MainAppWindow::handleAdapterSettingsResult (int modalResult)
{
    if (modalResult != 3)
        return;
    auto& restart = systemRestart != nullptr ? *systemRestart : tavo::getSystemRestart();
    restart.restart();
}
