// The main component's pages as the devices come and go: the hint while none answers, the
// keyboard focus of the routing keys, and the names the user gives converters.
#include "window/MainComponent.h"

#include "app/ApplicationState.h"
#include "settings/SettingsReaders.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "log/ProgramLog.h"
#include "ui/dialogs/RenameConverter.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/MonitorSourceOutputs.h"
#include "ui/toolbar/ComboBoxToolbarItem.h"
#include "window/CommandIds.h"
#include "window/MainAppWindow.h"
#include "window/NoConverterHint.h"

namespace
{
/** "1: Tavo 2-Dante" -> "1: " and "Tavo 2-Dante"; a name without a number has no prefix. */
std::pair<juce::String, juce::String> splitDisplayName (const juce::String& display)
{
    // The text before the first ": " counts as a number only when it is all digits, so "12: Tavo"
    // gives colon 2, the prefix "12: " and the rest from index 4. "Studio: A" comes back whole,
    // and so does a name that starts with ": ", since colon must be above 0.
    const int colon = display.indexOf (": ");
    if (colon > 0 && display.substring (0, colon).containsOnly ("0123456789"))
        return { display.substring (0, colon + 2), display.substring (colon + 2) };
    return { {}, display };
}
} // namespace

void MainComponent::updateNoConverterHint()
{
    // The search line is renewed on each call without a device, so a change of links or address
    // shows while the hint is up. The pages and controls below are touched only when the state
    // flips.
    const bool noDevice = window.getActiveDevices().empty();
    if (noDevice)
        hint->setSearch (appState.validConnections, appState.tcpipAddress);
    if (noDevice == hintShown)
        return;

    // Set before the calls below, because giveRoutingKeysTheFocus returns at once while hintShown
    // is true.
    hintShown = noDevice;
    hint->setVisible (noDevice);
    // With tabs the whole tabbed component is switched; without them only the current device's
    // viewport is.
    if (tabs != nullptr)
        tabs->setVisible (! noDevice);
    else if (auto* viewport = viewports[(size_t) currentDevice].get())
        viewport->setVisible (! noDevice);
    showDeviceControls (! noDevice);

    if (! noDevice)
    {
        // The pages are visible again by now, which the focus call needs: it gives up when the
        // outputs panel is not showing.
        layoutDevicePages();
        showConverterNames();
        giveRoutingKeysTheFocus (true);
    }
}

void MainComponent::showDeviceControls (bool shown)
{
    if (rateItem != nullptr)
        rateItem->setContentShown (shown);

    // Without a device extended stays false, so both page buttons are hidden whatever shown says.
    auto* device = getCurrentDevice();
    const bool extended = device != nullptr && device->SupportsExtendedMode();
    showRoutingAndRtaButtons (shown && extended, shown && extended);
    // The adapter and XBay buttons stay hidden on the analyser page even when the device controls
    // are shown.
    for (auto* button : { adapterButton, xbayButton })
        if (button != nullptr)
            button->setVisible (shown && currentPage != tavo::Page::analyser);
}

void MainComponent::giveRoutingKeysTheFocus (bool pageShown)
{
    // The routing keys have no use behind the hint or on the analyser page, and a component that
    // is not showing cannot take the focus.
    if (hintShown || currentPage == tavo::Page::analyser || ! isShowing())
        return;
    auto* pane = devicePanes[(size_t) currentDevice].get();
    auto* outputs = pane != nullptr ? pane->getOutputsPanel() : nullptr;
    if (outputs == nullptr || ! outputs->isShowing() || outputs->hasKeyboardFocus (false))
        return;

    // Taking the focus while another program is in front would pull the window forward.
    auto* peer = getPeer();
    if (peer == nullptr || ! peer->isFocused())
        return;

    // Focus on the window itself counts as nowhere. With pageShown true a focused toolbar button
    // gives up the focus, on a plain refresh it keeps it, and a text editor keeps it in both
    // cases.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool nowhere = focused == nullptr || focused == &window;
    const bool onAnotherControl = pageShown && isParentOf (focused) && dynamic_cast<juce::TextEditor*> (focused) == nullptr;
    if (nowhere || onAnotherControl)
        outputs->grabKeyboardFocus();
}

//==============================================================================
juce::PropertySet& MainComponent::converterNames()
{
    // Reading and writing both come through here, so a name is looked up in the same set it was
    // written to.
    auto* stored = appState.getStoredSettings();
    return stored != nullptr ? *stored : sessionNames;
}

juce::String MainComponent::getConverterName (int index)
{
    auto* device = getDeviceAt (index);
    return device != nullptr ? tavo::settingsKeys::readConverterName (converterNames(), tavo::serialText (device->GetSerial()))
                             : juce::String();
}

bool MainComponent::canRenameConverter (int index)
{
    auto* device = getDeviceAt (index);
    return device != nullptr && tavo::serialText (device->GetSerial()).isNotEmpty();
}

void MainComponent::showTabMenu (int index)
{
    juce::PopupMenu menu;
    menu.addItem (1, window.getCommandManager().getNameOfCommand (CommandIds::renameConverter), canRenameConverter (index));
    // The menu answers later, when this component may be gone; the safe pointer is then null and
    // the choice is dropped. Closing the menu without a choice gives 0, not 1.
    juce::Component::SafePointer<MainComponent> safeThis (this);
    auto* tab = tabs != nullptr ? tabs->getTabbedButtonBar().getTabButton (index) : nullptr;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (tab), [safeThis, index] (int chosen)
    {
        if (safeThis != nullptr && chosen == 1)
            safeThis->renameConverter (index);
    });
}

void MainComponent::renameConverter (int index)
{
    // This also proves the device is not null, so the lines below use it without a test.
    if (! canRenameConverter (index))
        return;
    auto* device = getDeviceAt (index);
    const auto serial = tavo::serialText (device->GetSerial());
    // The dialog lives on the stack and is passed as non-owned, so the window must not delete it.
    // That works because the modal loop keeps this function running until the window has closed.
    RenameConverter dialog (splitDisplayName (device->GetDisplayName()).second + " (serial number " + serial + ")",
                            getConverterName (index));

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Rename Converter";
    options.dialogBackgroundColour = juce::Colour (0xFF3F3F3F);
    options.content.setNonOwned (&dialog);
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
   #if JUCE_MODAL_LOOPS_PERMITTED
    auto* shown = options.launchAsync();
    dialog.focusName();
    if (shown->runModalLoop() != 1)
        return;
   #else
    return;
   #endif

    // The device may have gone while the dialog was open.
    if (getDeviceAt (index) != device)
        return;
    // An empty name is a valid choice: the tab then goes back to the model name.
    const auto name = dialog.getChosenName();
    tavo::settingsKeys::writeConverterName (converterNames(), serial, name);
    logLine ("Converter with serial number " + serial + (name.isEmpty() ? " has no name now" : " is named [" + name + "]"));
    showConverterNames();
}

void MainComponent::showConverterNames()
{
    // Without tabs the loop does not run and only the window title is updated.
    for (int i = 0; tabs != nullptr && i < tabs->getNumTabs(); ++i)
    {
        auto* device = getDeviceAt (i);
        if (device == nullptr)
            continue;
        const auto [number, model] = splitDisplayName (device->GetDisplayName());
        const auto name = getConverterName (i);
        const auto serial = tavo::serialText (device->GetSerial());
        // The number stays in front of a chosen name: "1: Tavo 2-Dante" named "Stage" becomes "1:
        // Stage", and the tooltip then gives the model that the tab no longer shows.
        tabs->setTabName (i, number + (name.isEmpty() ? model : name));
        if (auto* button = tabs->getTabbedButtonBar().getTabButton (i))
            button->setTooltip (serial.isEmpty() ? juce::String()
                                : name.isEmpty() ? "Serial number " + serial
                                                 : model + ", serial number " + serial);
    }

    const auto name = getConverterName (currentDevice);
    // Built from baseTitle each time, so names do not pile up in the title when this runs again.
    window.setName (name.isEmpty() ? baseTitle : baseTitle + " - " + name);
}
