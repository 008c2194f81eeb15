// The main window's application commands: their ticks, their actions and the main menu.
#include "window/MainAppWindow.h"

#include "app/SystemReport.h"
#include "app/ApplicationState.h"
#include "devices/links/pcie/CMixerAPI.h"
#include "devices/links/pcie/PcieCard.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/values/DeviceValues.h"
#include "log/ProgramLog.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/AdapterSettings.h"
#include "ui/dialogs/Connection.h"
#include "ui/dialogs/RemoteControl.h"
#include "window/CommandTable.h"
#include "window/HardwareCommands.h"
#include "window/HistoryWindow.h"
#include "window/MainComponent.h"
#include "window/SceneCommands.h"

namespace ids = CommandIds;

namespace
{
/** The device that hardware commands talk to (the first active one) and, when it sits on the
    PCIe/Thunderbolt link, that link's mixer driver and adapter number. */
struct CommandDevice
{
    CMidiDevice* device = nullptr;
    tavo::PcieCard pcie;

    // Built anew for each query and each command, because the active list can change in between.
    // With no converter active, device stays null, and users of it have to test for that.
    explicit CommandDevice (const std::vector<CMidiDevice*>& active)
    {
        if (active.empty())
            return;
        device = active.front();
        pcie = tavo::PcieCard::of (device->GetLink(), device->GetConnectionIndex());
    }

    bool onPcie() const { return pcie.mixer != nullptr; }
    bool currentConverter() const { return device != nullptr && device->IsCurrentTavo(); }
};

// Tells whether id lies in the run of count ids starting at first, and gives its offset in k. With
// count 4, first + 3 gives true and k = 3, while first + 4 gives false. k is overwritten on
// failure too, so it means something only in the branch whose test succeeded.
bool inRange (juce::CommandID id, juce::CommandID first, int count, int& k)
{
    k = (int) id - (int) first;
    return juce::isPositiveAndBelow (k, count);
}
} // namespace

void MainAppWindow::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray (CommandTable::allCommands());
}

void MainAppWindow::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result)
{
    // An id the table does not know leaves here, before anything below adds a tick or a state to
    // it.
    if (! CommandTable::describe (id, result))
        return;

    const CommandDevice d (getActiveDevices());
    bool ticked = false;
    int k = 0;
    // Filled by the PCIe reads below. Each comparison stands behind the read's own result, so a
    // failed read leaves the item unticked instead of comparing an old value.
    juce::uint32 value = 0;

    if (id == ids::alwaysOnTop)
        ticked = appState.alwaysOnTop;
    else if (inRange (id, ids::zoomFirst, ids::numZoomItems, k))
        ticked = appState.zoom == ids::zoomValues[k];
    else if (inRange (id, ids::asioBufferFirst, ids::numAsioBufferSizes, k))
        ticked = d.pcie.read (CMixerAPI::controlAsioBuffer, value) && value == (juce::uint32) ids::asioBufferSize (k);
    else if (inRange (id, ids::payloadFirst, ids::numPayloadSizes, k))
        ticked = d.pcie.read (CMixerAPI::controlPayload, value) && value == (juce::uint32) ids::payloadValues[k];
    else if (id == ids::showLatency)
        ticked = mainComponent != nullptr && mainComponent->showLatency;
    else if (d.currentConverter())
    {
        // Reached only for a current converter; on other devices the group and filter items stay
        // unticked. The offset k of a filter item is itself the filter number compared.
        const auto groups = d.device->GetOutputGroups();
        const auto filters = d.device->GetFilters();
        if (id == ids::groupA)
            ticked = HardwareCommands::groupATicked (groups);
        else if (id == ids::groupAB)
            ticked = HardwareCommands::groupABTicked (groups);
        else if (inRange (id, ids::adcFilterFirst, ids::numFilters, k))
            ticked = HardwareCommands::adcFilter (filters) == k;
        else if (inRange (id, ids::dacFilterFirst, ids::numFilters, k))
            ticked = HardwareCommands::dacFilter (filters) == k;
    }

    // From here on only the enabled state is set, and just for commands that depend on the
    // converter shown. The others keep what the table gave them.
    result.setTicked (ticked);
    if (id == ids::renameConverter)
        result.setActive (mainComponent != nullptr && mainComponent->canRenameConverter (mainComponent->currentDevice));
    if (id == ids::revertScene)
        result.setActive (sceneCommands->canRevert());
    if (inRange (id, ids::recallSlotFirst, ids::numSlots, k) || inRange (id, ids::storeSlotFirst, ids::numSlots, k))
        result.setActive (sceneCommands->canUseSlots());
    if (id == ids::undo || id == ids::redo)
    {
        // "Undo Monitor Out volume": the step the command would take, disabled without one.
        const auto* history = shownHistory();
        // Without a converter shown, or with nothing to undo or redo, the name is empty; that both
        // leaves the menu text short and disables the item.
        const auto step = history == nullptr ? juce::String() : id == ids::undo ? history->undoName() : history->redoName();
        if (step.isNotEmpty())
            result.shortName << " " << step;
        result.setActive (step.isNotEmpty());
    }
}

tavo::UndoHistory* MainAppWindow::shownHistory() const
{
    // Undo follows the converter shown in the window, whereas the hardware commands in this file
    // go to the first active one. The two can differ when several converters are connected.
    return mainComponent != nullptr ? devices->getHistory (mainComponent->getCurrentDevice()) : nullptr;
}

void MainAppWindow::showHistory()
{
    // The window is made at the first use and then kept. It gets a function instead of a history
    // pointer, so each time it asks it finds the history of the converter shown at that moment.
    if (historyWindow == nullptr)
        historyWindow = std::make_unique<HistoryWindow> ([this] { return shownHistory(); }, *this);
    // Brought up to date before it becomes visible, since a kept window may still show the steps
    // from its last use.
    historyWindow->getPanel().update();
    historyWindow->setVisible (true);
    historyWindow->toFront (true);
}

// Runs the command in the same order of id ranges that getCommandInfo uses for its ticks. True
// means the id is known here, even if there was no converter to act on; false is returned only for
// an id that no branch takes.
bool MainAppWindow::perform (const InvocationInfo& info)
{
    const auto id = info.commandID;
    const CommandDevice d (getActiveDevices());
    int k = 0;

    if (id == ids::exitApp)
        closeButtonPressed();
    else if (id == ids::mainMenu)
        createMainMenu().show();
    else if (id == ids::connection)
        showConnectionDialog();
    else if (id == ids::remoteControl)
        showRemoteControlDialog();
    else if (id == ids::renameConverter)
    {
        if (mainComponent != nullptr)
            mainComponent->renameConverter (mainComponent->currentDevice);
    }
    else if (id == ids::undo || id == ids::redo)
    {
        if (auto* history = shownHistory())
        {
            if (id == ids::undo)
                history->undo();
            else
                history->redo();
            // After a step the next undo and redo have other names, or none, so the menu and
            // shortcuts have to ask for their state again.
            commandManager->commandStatusChanged();
            if (mainComponent != nullptr)
                mainComponent->refresh();
        }
    }
    else if (id == ids::history)
        showHistory();
    else if (id == ids::restoreDefaults)
        restoreDefaults();
    else if (id == ids::openScene || id == ids::saveScene)
        chooseScene (id == ids::saveScene);
    else if (id == ids::revertScene)
        sceneCommands->revertLast();
    else if (inRange (id, ids::recallSlotFirst, ids::numSlots, k))
        sceneCommands->recallSlot (k + 1);
    else if (inRange (id, ids::storeSlotFirst, ids::numSlots, k))
        sceneCommands->storeSlot (k + 1);
    else if (id == ids::alwaysOnTop)
        appState.setAlwaysOnTop (! appState.alwaysOnTop);
    else if (inRange (id, ids::zoomFirst, ids::numZoomItems, k))
        appState.setZoom (ids::zoomValues[k]);
    else if (inRange (id, ids::asioBufferFirst, ids::numAsioBufferSizes, k))
        d.pcie.write (CMixerAPI::controlAsioBuffer, (juce::uint32) ids::asioBufferSize (k));
    else if (inRange (id, ids::payloadFirst, ids::numPayloadSizes, k))
        d.pcie.write (CMixerAPI::controlPayload, (juce::uint32) ids::payloadValues[k]);
    else if (id == ids::showLatency)
    {
        juce::ApplicationCommandInfo current (id);
        // The present tick is read back and inverted. As that tick mirrors showLatency, a ticked
        // item sets it to false and an unticked one to true.
        getCommandInfo (id, current);
        if (mainComponent != nullptr)
            mainComponent->showLatency = (current.flags & juce::ApplicationCommandInfo::isTicked) == 0;
    }
    else if (id == ids::groupA || id == ids::groupAB)
    {
        if (d.device != nullptr)
        {
            // step has to be declared before the write and lives to the end of the block, so that
            // SetOutputGroups falls inside the named transaction.
            const CSysExRegisters::Transaction step (*d.device, tavo::values::nameOf ({ tavo::values::Family::outputGroups }));
            // The new value is worked out from the groups the device has now, since both commands
            // toggle.
            const auto groups = d.device->GetOutputGroups();
            d.device->SetOutputGroups (id == ids::groupA ? HardwareCommands::toggledGroupA (groups) : HardwareCommands::toggledGroupAB (groups));
        }
    }
    else if (inRange (id, ids::adcFilterFirst, ids::numFilters, k) || inRange (id, ids::dacFilterFirst, ids::numFilters, k))
    {
        if (d.device != nullptr)
        {
            // id is known to be in one of the two filter ranges, so one comparison tells them
            // apart; this relies on the ADC ids lying below the DAC ids. k already counts from the
            // start of the matching range, because the second test runs only when the first has
            // failed.
            const bool adc = id < ids::dacFilterFirst;
            const CSysExRegisters::Transaction step (*d.device, tavo::values::nameOf ({ adc ? tavo::values::Family::adcFilter : tavo::values::Family::dacFilter }));
            // Both filters are read and written as one value, so the present pair is taken as the
            // base and only the chosen one is replaced.
            const auto filters = d.device->GetFilters();
            d.device->SetFilters (adc ? HardwareCommands::withAdcFilter (filters, k) : HardwareCommands::withDacFilter (filters, k));
        }
    }
    else if (id == ids::checkForUpdates)
    {
        // All three flags are set before startUpdateCheck, so that the check it starts meets them
        // in this state. Without a main component they are only stored.
        appState.ignoreDrvUpdate = false;
        appState.ignoreAppUpdate = false;
        appState.updateCheckRequested = true;
        if (mainComponent != nullptr)
            mainComponent->startUpdateCheck();
    }
    else if (id == ids::about)
        showAboutBox();
    else if (id == ids::adapterSettings)
        showAdapterSettings();
    else
        return false;

    return true;
}

// Builds the menu afresh each time it is opened. addCommandItem asks getCommandInfo for the text,
// tick and enabled state, so the items show the state at that moment and do not follow later
// changes.
juce::PopupMenu MainAppWindow::createMainMenu()
{
    auto* cm = commandManager.get();
    const CommandDevice d (getActiveDevices());

    juce::PopupMenu menu;
    menu.addCommandItem (cm, ids::undo);
    menu.addCommandItem (cm, ids::redo);
    menu.addCommandItem (cm, ids::history);
    menu.addSeparator();
    menu.addCommandItem (cm, ids::connection);
    menu.addCommandItem (cm, ids::renameConverter);
    menu.addCommandItem (cm, ids::remoteControl);
    menu.addCommandItem (cm, ids::restoreDefaults);
    menu.addSeparator();
    menu.addCommandItem (cm, ids::openScene);
    menu.addCommandItem (cm, ids::saveScene);
    menu.addCommandItem (cm, ids::revertScene);
    menu.addSeparator();

    juce::PopupMenu zoom;
    // Zoom items are made by counting up from zoomFirst, and getCommandInfo and perform turn the
    // id back into an index of zoomValues. The ids of such a group therefore have to be
    // consecutive.
    for (int k = 0; k < ids::numZoomItems; ++k)
        zoom.addCommandItem (cm, ids::zoomFirst + k);
    menu.addSubMenu ("Zoom", zoom);

    // The submenu is added only when at least one of the two sections below will put something in
    // it.
    if (d.device != nullptr && (d.onPcie() || d.currentConverter()))
    {
        juce::PopupMenu advanced;
        if (d.onPcie())
        {
            advanced.addCommandItem (cm, ids::adapterSettings);
            juce::PopupMenu asio;
            for (int k = 0; k < ids::numAsioBufferSizes; ++k)
                asio.addCommandItem (cm, ids::asioBufferFirst + k);
            advanced.addSubMenu ("ASIO Buffer Size", asio);
            // The payload sizes are offered only if this card passes the gate; the ASIO sizes need
            // just the PCIe link.
            if (HardwareCommands::payloadGatePasses (*d.pcie.mixer, d.pcie.card))
            {
                juce::PopupMenu payload;
                for (int k = 0; k < ids::numPayloadSizes; ++k)
                    payload.addCommandItem (cm, ids::payloadFirst + k);
                advanced.addSubMenu ("Hardware Payload Size", payload);
            }
            advanced.addCommandItem (cm, ids::showLatency);
        }
        // Not an alternative to the PCIe section: a current converter on that link gets both sets
        // of items.
        if (d.currentConverter())
        {
            advanced.addCommandItem (cm, ids::groupA);
            advanced.addCommandItem (cm, ids::groupAB);
            juce::PopupMenu adc, dac;
            for (int k = 0; k < ids::numFilters; ++k)
            {
                adc.addCommandItem (cm, ids::adcFilterFirst + k);
                dac.addCommandItem (cm, ids::dacFilterFirst + k);
            }
            advanced.addSubMenu ("ADC Filter Type", adc);
            advanced.addSubMenu ("DAC Filter Type", dac);
        }
        menu.addSubMenu ("Advanced", advanced);
    }

    menu.addCommandItem (cm, ids::alwaysOnTop);
    menu.addCommandItem (cm, ids::checkForUpdates);
    menu.addCommandItem (cm, ids::about);
    menu.addSeparator();
    menu.addCommandItem (cm, ids::exitApp);
    return menu;
}

void MainAppWindow::restoreDefaults()
{
    if (mainComponent == nullptr)
        return;

    // Goes through all the converters of the window, not only the one shown. An index without an
    // active device is skipped and the rest are still restored.
    for (int i = 0; i < mainComponent->deviceCount; ++i)
    {
        auto* device = devices->getActiveDevice (i);
        if (device == nullptr)
            continue;
        // Declared inside the loop and before RestoreDefaults, so each converter gets a step of
        // its own in its own history and can be undone separately.
        const tavo::UndoHistory::AnswerStep step (devices->getHistory (device), "Restore Defaults");
        device->RestoreDefaults();
    }
}

void MainAppWindow::showDialog (juce::Component& content, const juce::String& title, int& modalResult)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (0xFF3F3F3F);
    // The dialog does not own the content: callers pass a local object and, as the remote control
    // dialog does, read the user's choices from it afterwards.
    options.content.setNonOwned (&content);
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
   #if JUCE_MODAL_LOOPS_PERMITTED
    // Returns only once the dialog has closed, so modalResult holds the user's answer and the
    // caller's content has outlived the window.
    modalResult = options.runModal();
   #else
    modalResult = 0;
    options.launchAsync();
   #endif
}

// Collects the facts when the box is opened, so the devices and connections listed are those of
// that moment.
SupportFacts MainAppWindow::gatherSupportFacts()
{
    SupportFacts facts;
    facts.now = juce::Time::getCurrentTime();
    facts.buildDate = buildDateText();
    facts.computerDescription = systemReport();
    facts.devices = getActiveDevices();
    facts.applicationName = appState.getApplicationName();
    facts.applicationVersion = appState.getApplicationVersion();
    facts.numConnections = appState.numConnections;
    facts.connections = appState.connections;
    return facts;
}

void MainAppWindow::showAboutBox()
{
    // The box works out its list of entries on construction. Their number is stored before the
    // dialog shows, whichever way it is closed later, and is limited to the record count before
    // being narrowed to eight bits.
    AboutBox box (gatherSupportFacts());
    // With no device found, later openings and the settings keep listing the remembered ones.
    appState.numConnections = (juce::uint8) juce::jlimit (0, maxConnectionRecords, box.getEntryCount());
    int result = 0;
    showDialog (box, "About Tavo Remote", result);
}

void MainAppWindow::showAdapterSettings()
{
    // Without a mixer driver there is nothing to set, and the dialog needs a reference to one.
    auto* mixer = devices->getMixerApi();
    if (mixer == nullptr)
        return;
    AdapterSettings dialog (*mixer);
    int result = 0;
    showDialog (dialog, "Adapter Settings", result);
    handleAdapterSettingsResult (result);
}

void MainAppWindow::showConnectionDialog()
{
    Connection dialog (appState.validConnections, appState.tcpipAddress);
    int result = 0;
    showDialog (dialog, "Select Connection", result);
}

void MainAppWindow::showRemoteControlDialog()
{
    juce::StringArray interfaces;
    // The argument false leaves out IPv6 addresses, so the dialog offers IPv4 ones only.
    for (const auto& address : juce::IPAddress::getAllAddresses (false))
        interfaces.add (address.toString());
    // Without a settings store the dialog still opens, filled with default values, but the choice
    // is dropped below as there is nowhere to write it.
    auto* stored = appState.getStoredSettings();
    RemoteControl dialog (stored != nullptr ? tavo::settingsKeys::readRemoteSettings (*stored) : tavo::settingsKeys::RemoteSettings(), interfaces);
    int result = 0;
    showDialog (dialog, "Remote Control", result);
    // Only the result 1 accepts the settings. Escape or the close button gives 0, and the stored
    // values and the running service stay as they were.
    if (result != 1 || stored == nullptr)
        return;
    const auto& chosen = dialog.getSettings();
    // Written before onRemoteControlChanged is called, so a handler that reads the stored settings
    // finds the new ones.
    tavo::settingsKeys::writeRemoteSettings (*stored, chosen);
    logLine (juce::String ("Remote control: the web page ") + (chosen.webEnabled ? "on, port " + juce::String (chosen.webPort) : juce::String ("off"))
             + "; OSC " + (chosen.oscEnabled ? "on, port " + juce::String (chosen.oscPort) : juce::String ("off")) + "; on " + chosen.interface);
    if (onRemoteControlChanged)
        onRemoteControlChanged();
}
