#include "app/TavoRemoteApplication.h"

#include "app/AlertNotifier.h"
#include "app/HeadlessHost.h"
#include "app/OscOption.h"
#include "app/RemoteControlHost.h"
#include "app/SettingsStore.h"
#include "app/SystemReport.h"
#include "app/WebOption.h"
#include "log/ProgramLog.h"
#include "platform/DisplayConnection.h"
#include "platform/Notifier.h"
#include "platform/QuitSignals.h"
#include "platform/WindowPainting.h"
#include <cstdlib>
#include "service/ControlClient.h"
#include "service/ServiceRunner.h"
#include "window/MainAppWindow.h"

#include <iostream>

TavoRemoteApplication::TavoRemoteApplication() = default;

TavoRemoteApplication::~TavoRemoteApplication() = default;

void TavoRemoteApplication::initialise (const juce::String& commandLine)
{
    // Ctrl-C, logout and `kill` end the program as its window does, on the message thread.
    quitSignals.reset();
    quitSignals = std::make_unique<tavo::QuitSignals> ([this] { systemRequestedQuit(); });

    const auto welcome = welcomeText();
    auto logFile = getApplicationDataFolder().getChildFile ("TavoRemote.log");
    setProgramLog (std::make_unique<juce::FileLogger> (logFile, welcome, 128 * 1024));
    tavo::setNotifier (&alerts);

    if (juce::StringArray::fromTokens (commandLine, true).contains ("--headless"))
        return startHeadless (juce::StringArray::fromTokens (commandLine, true));

    // Without a display there can be no window (the OpenGL set-up would be the first to crash):
    // say so where a user started it from, and in the log where a service's output goes.
    if (const auto reason = tavo::missingDisplayReason(); reason.isNotEmpty())
    {
        const auto line = "tavo-remote needs a display (" + reason + "); tavoctl controls the converters without one.";
        logLine (line);
        std::cerr << line << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }
    if (! claimControlSocket (false))
        return;
    displayWatch = std::make_unique<tavo::DisplayLossWatch> ([this] { displayClosed(); });
    windowPainting = std::make_unique<tavo::WindowPainting>();

    mainWindow.reset();

    systemScaleFactor = juce::Desktop::getInstance().getGlobalScaleFactor();
    zoom = -1.0f;

    settingsStore = std::make_unique<SettingsStore> (*this);
    settingsStore->load();

    mainWindow = std::make_unique<MainAppWindow> (*this, getApplicationName());
    mainWindow->setVisible (true);
    mainWindow->setAlwaysOnTop (alwaysOnTop);
    startControlService();
}

bool TavoRemoteApplication::claimControlSocket (bool headlessMode)
{
    const auto folder = tavo::service::controlFolder();
    auto claim = tavo::service::ControlEndpoint::claim (folder);
    if (claim.outcome == tavo::service::ControlEndpoint::Outcome::listening)
    {
        controlEndpoint = std::move (claim.endpoint);
        return true;
    }
    if (claim.outcome == tavo::service::ControlEndpoint::Outcome::failed)
    {
        // The converters are still served in a window; only other programs cannot reach them.
        logLine ("tavo-remote: " + claim.message);
        std::cerr << "tavo-remote: " << claim.message << std::endl;
        if (! headlessMode)
            return true;
        setApplicationReturnValue (1);
        quit();
        return false;
    }

    // Another program of this user owns the converters: one window is enough.
    juce::String line = "tavo-remote: " + claim.message;
    int code = 1;
    if (! headlessMode)
    {
        const auto answer = tavo::service::callService (folder.socket(), "show");
        if (answer && (bool) (*answer)["result"])
        {
            line = "tavo-remote: Tavo Remote is running already; its window was brought to the front.";
            code = 0;
        }
        else
            line << "; it runs without a window: stop it before opening one";
    }
    logLine (line);
    std::cerr << line << std::endl;
    setApplicationReturnValue (code);
    quit();
    return false;
}

void TavoRemoteApplication::startControlService()
{
    if (controlEndpoint == nullptr)
        return;
    tavo::service::ServiceOptions options;
    options.version = tavo::applicationVersion;
    options.localOrigin = "window";
    options.sceneLoads = &mainWindow->getSceneLoads();
    options.sceneSlots = &mainWindow->getQuickSlots();
    options.showWindow = [this]
    {
        if (mainWindow == nullptr)
            return;
        mainWindow->setMinimised (false);
        mainWindow->toFront (true);
    };
    controlService = std::make_unique<tavo::service::ServiceRunner> (
        std::make_unique<tavo::service::ControlService> (std::move (controlEndpoint), mainWindow->getDeviceManager(), options));
    remoteControl = std::make_unique<tavo::RemoteControlHost> (controlService->service());
    mainWindow->onRemoteControlChanged = [this] { applyRemoteControl(); };
    applyRemoteControl();
}

void TavoRemoteApplication::startHeadless (const juce::StringArray& arguments)
{
    const auto osc = tavo::readOscOption (arguments);
    const auto web = tavo::readWebOption (arguments);
    if (const auto error = osc.error.isNotEmpty() ? osc.error : web.error; error.isNotEmpty())
    {
        std::cerr << "tavo-remote: " << error << std::endl;
        setApplicationReturnValue (2);
        quit();
        return;
    }
    if (! claimControlSocket (true))
        return;
    headless = std::make_unique<tavo::HeadlessHost> (tavo::settingsFileFor (getPropertiesFileOptions ("TavoRemote")),
                                                     std::move (controlEndpoint), tavo::applicationVersion);
    std::cerr << "tavo-remote: serving the converters without a window; control socket "
              << tavo::service::controlFolder().socket().getFullPathName() << std::endl;

    // The settings file's listeners, each replaced by its option when one is given.
    const auto& stored = headless->storedRemoteSettings();
    auto listeners = tavo::remoteListeners (stored);
    if (osc.given)
        listeners.osc = tavo::osc::OscConfig { osc.address, osc.port, stored.oscAllowed };
    if (web.config)
        listeners.web = *web.config;
    for (const auto& problem : headless->startRemoteControl (listeners))
        std::cerr << "tavo-remote: " << problem << std::endl;
    if ((osc.given && headless->oscPort() == 0) || (web.config && headless->webRemoteAddress().isEmpty()))
    {
        setApplicationReturnValue (1);
        quit();
        return;
    }
    if (headless->oscPort() != 0)
        std::cerr << "tavo-remote: OSC listens on " << listeners.osc->address << ":" << headless->oscPort() << std::endl;
    if (const auto page = headless->webRemoteAddress(); page.isNotEmpty())
        std::cerr << "tavo-remote: the mixer page is at " << page
                  << (listeners.web->token.isNotEmpty() ? " (with ?token=...)" : "") << std::endl;
}

void TavoRemoteApplication::applyRemoteControl()
{
    auto* stored = getStoredSettings();
    if (remoteControl == nullptr || stored == nullptr)
        return;
    const auto listeners = tavo::remoteListeners (tavo::settingsKeys::readRemoteSettings (*stored));
    if (const auto problems = remoteControl->apply (listeners); ! problems.isEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Remote Control", problems.joinIntoString ("\n"));
}

void TavoRemoteApplication::systemRequestedQuit()
{
    saveSettingsForQuit();
    quit();
}

void TavoRemoteApplication::displayClosed()
{
    const juce::String line = "tavo-remote lost its display: it quits, telling the converters goodbye.";
    logLine (line);
    std::cerr << line << std::endl;
    setApplicationReturnValue (1);
    systemRequestedQuit();
}

void TavoRemoteApplication::saveSettingsForQuit()
{
    // A full disk or a read-only folder is found out here, while the user can still be told
    // that the connection records are not saved; shutdown writes again if anything changed.
    // Without a display only the log can tell.
    if (settingsStore != nullptr && ! settingsStore->saveNow() && ! tavo::DisplayLossWatch::hasLostDisplay())
        tavo::notifyUserAndWait ("Settings Not Saved", tavo::settingsNotSavedMessage (settingsStore->getWriteFailure()));
}

void TavoRemoteApplication::shutdown()
{
    // The store saves as it goes; saving reads the live window's bounds and page state,
    // so the store goes before the window.
    auto store = std::move (settingsStore);
    store.reset();

    // The service goes before the devices it serves; then the goodbye to every converter.
    remoteControl.reset(); // OSC leaves the service first
    controlService.reset();
    controlEndpoint.reset();
    headless.reset();
    if (tavo::DisplayLossWatch::hasLostDisplay() && mainWindow != nullptr)
    {
        // Every call into the broken X connection can hang: the window is not taken down, the
        // converters are told goodbye and the program ends here.
        mainWindow->closeDevicesAfterDisplayLoss();
        tavo::setNotifier (nullptr);
        setProgramLog (nullptr);
        std::_Exit (getApplicationReturnValue());
    }
    mainWindow.reset();
    windowPainting.reset();

    tavo::setNotifier (nullptr);
    setProgramLog (nullptr);
    displayWatch.reset();
    quitSignals.reset();
}

juce::PropertiesFile::Options TavoRemoteApplication::getPropertiesFileOptions (const juce::String& name)
{
    juce::PropertiesFile::Options options;
    options.applicationName = name;
    options.filenameSuffix = "xml";
    options.folderName = "Vark";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

void TavoRemoteApplication::setZoom (float newZoom)
{
    if (newZoom == zoom)
        return;

    zoom = newZoom;
    juce::Desktop::getInstance().setGlobalScaleFactor (newZoom == -1.0f ? systemScaleFactor : newZoom);

    if (mainWindow != nullptr)
        mainWindow->updateResizeLimits();
}

void TavoRemoteApplication::setAlwaysOnTop (bool shouldBeOnTop)
{
    alwaysOnTop = shouldBeOnTop;
    if (mainWindow != nullptr)
        mainWindow->setAlwaysOnTop (shouldBeOnTop);
}

juce::PropertySet* TavoRemoteApplication::getStoredSettings()
{
    return settingsStore != nullptr ? settingsStore->getProperties() : nullptr;
}
