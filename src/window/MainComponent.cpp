/*
 * Builds the content of the main window and keeps it matched to the converters: a toolbar, a scene
 * slot row, a latency label and a routing pane with an analyser panel for each page. The pages sit
 * in parallel arrays, and currentDevice picks the entry that is shown while currentPage says which
 * of its two views fills the viewport. setPage swaps those views, and a tab change goes through it
 * as well. The timer then copies device state into the toolbar and refreshes just the visible
 * page. Scene and settings methods carry the pane flags and link states in and out.
 */
#include "window/MainComponent.h"

#include "app/ApplicationState.h"
#include "devices/links/pcie/PcieCard.h"
#include "devices/manager/DeviceIdentityRecord.h"
#include "devices/protocol/CMidiDevice.h"
#include "scenes/SceneDocument.h"
#include "settings/SettingsReaders.h"
#include "platform/MillisecondClock.h"
#include "ui/controls/SharedBoldFont.h"
#include "ui/metering/MetersRTA.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/MonitorSourceOutputs.h"
#include "ui/toolbar/ComboBoxToolbarItem.h"
#include "ui/toolbar/DrawableImageToolbarItem.h"
#include "ui/toolbar/TextButtonToolbarItem.h"
#include "ui/toolbar/ToolbarImages.h"
#include "ui/toolbar/ToolbarItemIds.h"
#include "update/UpdateChecker.h"
#include "window/CommandIds.h"
#include "window/MainAppWindow.h"
#include "window/NoConverterHint.h"
#include "window/SceneCommands.h"
#include "window/SceneSlotRow.h"
#include "window/ConverterTabs.h"
#include "window/WindowUpdateHost.h"

#include <optional>

namespace
{
// Toolbar image names and tooltips for one kind of link, in its connected and disconnected states.
struct LinkImages
{
    const char* on;
    const char* off;
    const char* onTip;
    const char* offTip;
};

// Link types count from 1, so type 2 reads images[1], the USB entry. The range helper also accepts
// 0, which is why there is a second test for at least 1; without it type 0 would index before the
// table. Types outside 1 to 4 give nullptr, and callers then show an empty button.
const LinkImages* imagesForLink (int linkType)
{
    static const LinkImages images[] = {
        { "ConnectionThunderboltON.png", "ConnectionThunderboltOFF.png", "Thunderbolt: Connected", "Thunderbolt: Disconnected" },
        { "ConnectionUSBON.png", "ConnectionUSBOFF.png", "USB: Connected", "USB: Disconnected" },
        { "ConnectionDanteON.png", "ConnectionDanteOFF.png", "Dante: Connected", "Dante: Disconnected" },
        { "ConnectionWiFiON.png", "ConnectionWiFiOFF.png", "VarkRedirector: Connected", "VarkRedirector: Disconnected" },
    };
    return juce::isPositiveAndNotGreaterThan (linkType, 4) && linkType >= 1 ? &images[linkType - 1] : nullptr;
}
} // namespace

// The owner must already have its command manager, scene commands and device manager, because the
// constructor uses all three. The final setSize leads into resized(), which uses the toolbar and
// the latency label without a null check, so both have to be created before it.
MainComponent::MainComponent (MainAppWindow& owner, tavo::ApplicationState& state)
    : window (owner), toolbarFactory (&owner.getCommandManager()), appState (state)
{
    toolbar = std::make_unique<juce::Toolbar>();
    addAndMakeVisible (*toolbar);
    toolbar->addDefaultItems (toolbarFactory);
    toolbar->setColour (juce::Toolbar::backgroundColourId, juce::Colour (0xFF555555));
    findToolbarItems();

    slotRow = std::make_unique<SceneSlotRow> (window.getSceneCommands(), window.getCommandManager());
    addAndMakeVisible (*slotRow);
    // The callback captures this, so the destructor clears it again.
    window.getSceneCommands().onSlotStateChanged = [this] { slotRow->update(); };

    latencyLabel = std::make_unique<juce::Label>();
    addAndMakeVisible (*latencyLabel);
    latencyLabel->setFont (getSharedBoldFont());
    latencyLabel->setJustificationType (juce::Justification::centred);
    latencyLabel->setEditable (false);
    latencyLabel->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    latencyLabel->setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));

    // Counts the devices that answer IsTavo, up to maxPages. Two or more get tabs; a single one
    // fills the window without them. A count of zero is raised to 1 further down, so that there is
    // still a pane, a panel and a viewport to index when no converter is present.
    const auto& active = window.getActiveDevices();
    deviceCount = (int) std::count_if (active.begin(), active.end(), [] (CMidiDevice* d) { return d->IsTavo(); });
    deviceCount = std::min (deviceCount, maxPages);

    if (deviceCount > 1)
    {
        tabs = std::make_unique<ConverterTabs> ([this] (int index) { showTabMenu (index); });
        tabs->setTabBarDepth (28);
        tabs->setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (0xFF555555));
        addAndMakeVisible (*tabs);
        tabs->getTabbedButtonBar().addChangeListener (this);
    }
    else if (deviceCount == 0)
        deviceCount = 1;

    for (int i = 0; i < deviceCount; ++i)
    {
        devicePanes[(size_t) i] = std::make_unique<MonitorSource> (*this, i);
        rtaPanels[(size_t) i] = std::make_unique<MetersRTA> (*this, i);
        auto& viewport = viewports[(size_t) i];
        viewport = std::make_unique<juce::Viewport>();
        viewport->setScrollBarsShown (true, true);
        viewport->setScrollBarThickness (20);
        viewport->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFF5A5A5A));
        viewport->getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFF5A5A5A));
        // Passing false leaves ownership with devicePanes. setPage exchanges the pane and the
        // analyser panel in this viewport, and an owning viewport would delete the one being
        // replaced.
        viewport->setViewedComponent (devicePanes[(size_t) i].get(), false);

        if (tabs != nullptr)
        {
            juce::String name;
            if (auto* device = getDeviceAt (i))
                name = device->GetDisplayName();
            else
                name = juce::String (i + 1) + ": " + "Tavo";
            // The tab does not own the viewport either; it belongs to the viewports array. Without
            // a device the fallback name counts from 1, so the second page is called "2: Tavo".
            tabs->addTab (name, juce::Colour (0xFF3F3F3F), viewport.get(), false);
        }
        else
            addAndMakeVisible (*viewport);
    }

    // Without extended mode there is no analyser page to switch to, so both page buttons start
    // hidden. setPage applies the same restriction when another page is asked for.
    if (auto* first = getDeviceAt (0); first != nullptr && ! first->SupportsExtendedMode())
        showRoutingAndRtaButtons (false, false);

    if (tabs != nullptr)
        tabs->setCurrentTabIndex (currentDevice);

    baseTitle = window.getName();
    showConverterNames();

    hint = std::make_unique<NoConverterHint> ([this] { window.getCommandManager().invokeDirectly (CommandIds::connection, false); });
    addChildComponent (*hint);
    updateNoConverterHint();

    // The stored bounds are those of the whole window, so 2 is taken off the width and 28 off the
    // height to get the content: 1062 x 808 gives 1060 x 780. Anything below 3 x 29 would leave a
    // content side of zero or less, and the default size is used instead.
    const auto bounds = appState.windowBounds;
    if (bounds.getWidth() < 3 || bounds.getHeight() < 29)
        setSize (1060, 780);
    else
        setSize (bounds.getWidth() - 2, bounds.getHeight() - 28);

    // Valid because paint() fills the whole area with a solid colour.
    setOpaque (true);

    // The checker is given a reference to the host, so the host is created first. The destructor
    // resets the checker explicitly, while the host still exists.
    updateHost = std::make_unique<WindowUpdateHost> (window, appState);
    updateChecker = std::make_unique<tavo::UpdateChecker> (*updateHost, tavo::configuredUpdateConfig(),
                                                           tavo::UpdateChecker::Seams { tavo::userUpdatePaths() });
}

// The owner's scene commands must still be alive here, since their callback is cleared first.
// After that, containers go before their contents: the tabs before the viewports, and the
// viewports before the panels and panes they show without owning.
MainComponent::~MainComponent()
{
    window.getSceneCommands().onSlotStateChanged = nullptr;
    if (tabs != nullptr)
        tabs->getTabbedButtonBar().removeChangeListener (this);
    latencyLabel.reset();
    tabs.reset();
    for (auto& v : viewports)
        v.reset();
    for (auto& p : rtaPanels)
        p.reset();
    for (auto& p : devicePanes)
        p.reset();
    toolbar.reset();
    updateChecker.reset();
}

void MainComponent::startUpdateCheck()
{
    updateChecker->startUpdateCheck();
}

// Keeps borrowed pointers to controls that live inside the toolbar's items, so they are valid only
// as long as the toolbar is. The casts are unchecked: the factory has to create the matching item
// class for each of these ids. An id that is not on the toolbar leaves its pointer untouched,
// which is why several users test for null.
void MainComponent::findToolbarItems()
{
    for (int i = 0; i < toolbar->getNumItems(); ++i)
    {
        auto* item = toolbar->getItemComponent (i);
        switch (toolbar->getItemId (i))
        {
            case RateItem: rateItem = static_cast<ComboBoxToolbarItem*> (item);
                           rateSelector = &rateItem->getComboBox();
                           static_cast<ComboBoxToolbarItem*> (item)->setOwner (this); break;
            case ClockItem: clockSelector = &static_cast<ComboBoxToolbarItem*> (item)->getComboBox();
                            static_cast<ComboBoxToolbarItem*> (item)->setOwner (this); break;
            case RoutingItem: routingButton = static_cast<TextButtonToolbarItem*> (item)->getButton();
                              static_cast<TextButtonToolbarItem*> (item)->setOwner (this); break;
            case RTAItem: rtaButton = static_cast<TextButtonToolbarItem*> (item)->getButton();
                          static_cast<TextButtonToolbarItem*> (item)->setOwner (this); break;
            case AdapterItem: adapterButton = static_cast<TextButtonToolbarItem*> (item)->getButton();
                              static_cast<TextButtonToolbarItem*> (item)->setOwner (this); break;
            case XBayItem: xbayButton = static_cast<TextButtonToolbarItem*> (item)->getButton();
                           static_cast<TextButtonToolbarItem*> (item)->setOwner (this); break;
            case ConnectionStatusItem: statusButton = static_cast<DrawableImageToolbarItem*> (item)->getImageButton(); break;
            default: break;
        }
    }
}

// Callers must expect nullptr, since a page can exist without a device behind it.
CMidiDevice* MainComponent::getDeviceAt (int index)
{
    return window.getDeviceManager().getActiveDevice (index);
}

void MainComponent::showRoutingAndRtaButtons (bool routing, bool rta)
{
    if (routingButton != nullptr)
        routingButton->setVisible (routing);
    if (rtaButton != nullptr)
        rtaButton->setVisible (rta);
}

// setPage sends mode 10 for the analyser and 6 for routing. A missing device, or one without
// extended mode, is left alone.
void MainComponent::setReportingMode (CMidiDevice* device, juce::uint8 mode)
{
    if (device != nullptr && device->SupportsExtendedMode())
        device->SetHostMode (mode);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (tabs != nullptr ? 0xFF708090 : 0xFF3F3F3F));
}

// Sizes only the viewport of currentDevice; a tab change calls setPage and leaves the others as
// they are. With tabs on top, 58 is the 30 pixel toolbar plus the 28 pixel tab bar, so content of
// 1060 x 780 gives a viewport of 1058 x 722. At that width the slot row spans 530 to 770 and the
// latency label starts at 780.
void MainComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    toolbar->setBounds (0, 0, w, 30);

    if (auto* viewport = viewports[(size_t) currentDevice].get())
    {
        if (tabs != nullptr)
        {
            tabs->setBounds (0, 30, w, h - 30);
            const bool tabsAtLeft = tabs->getOrientation() == juce::TabbedButtonBar::TabsAtLeft;
            viewport->setSize (tabsAtLeft ? w - 36 : w - 2, tabsAtLeft ? h - 30 : h - 58);
        }
        else
            viewport->setBounds (0, 30, w, h - 30);
    }

    latencyLabel->setBounds (w - 280, 3, 240, 27);
    if (slotRow != nullptr)
        slotRow->setBounds (w - 280 - 250, 3, 240, 24);
    if (hint != nullptr)
        hint->setBounds (0, 30, w, h - 30);
}

// Returns at once when the page is already shown, so a caller that needs the views rebuilt has to
// set currentPage to none first, as changeListenerCallback does. A page other than the analyser is
// shown and recorded as routing.
void MainComponent::setPage (tavo::Page page)
{
    using tavo::Page;
    if (page == currentPage)
        return;

    auto* d = getCurrentDevice();
    // A device without extended mode can show routing only, so the request is changed rather than
    // refused. The code below then still runs and brings the buttons and the viewport in line with
    // routing.
    if (d != nullptr && ! d->SupportsExtendedMode() && page != Page::routing)
    {
        if (routingButton != nullptr)
            routingButton->setVisible (d->GetBoardRevision() != 0);
        if (rtaButton != nullptr)
            rtaButton->setVisible (false);
        page = Page::routing;
    }

    currentPage = page;
    if (tabs != nullptr)
        currentDevice = juce::jmax (0, tabs->getCurrentTabIndex());

    auto* viewport = viewports[(size_t) currentDevice].get();
    auto* pane = devicePanes[(size_t) currentDevice].get();
    auto* rta = rtaPanels[(size_t) currentDevice].get();

    if (page == Page::analyser)
    {
        showRoutingAndRtaButtons (true, true);
        // The toggle states are set without notification, so that mirroring the page in the
        // buttons does not count as a click and start another page change.
        rtaButton->setToggleState (true, juce::dontSendNotification);
        routingButton->setToggleState (false, juce::dontSendNotification);
        pane->setVisible (false);
        adapterButton->setVisible (false);
        xbayButton->setVisible (false);
        rta->setSize (1024, 718);
        rta->setVisible (true);
        viewport->setBounds (0, 30, 1024, 718);
        viewport->setViewedComponent (rta, false);
        window.setResizable (true, true);
        setReportingMode (d, 10);
    }
    else
    {
        currentPage = Page::routing;
        rtaButton->setToggleState (false, juce::dontSendNotification);
        routingButton->setToggleState (true, juce::dontSendNotification);
        rta->setVisible (false);
        adapterButton->setVisible (true);
        xbayButton->setVisible (true);
        window.setResizable (true, true);
        pane->setVisible (true);
        viewport->setViewedComponent (pane, false);
        pane->layout();
        setReportingMode (d, 6);
        giveRoutingKeysTheFocus (true);
    }

    // Both branches above make controls visible again, so while the hint is up they have to be
    // switched off once more.
    if (hintShown)
        showDeviceControls (false);
}

// Runs when the tab bar reports a change. An index of -1 means that no tab is current, and the old
// device is kept.
void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (tabs == nullptr)
        return;

    if (tabs->getCurrentTabIndex() != -1)
        currentDevice = tabs->getCurrentTabIndex();

    // The page kind stays the same but the device differs, so setPage would return early. Setting
    // currentPage to none gets past that test and swaps in the views of the new device.
    const auto page = currentPage;
    currentPage = tavo::Page::none;
    setPage (page);

    if (currentPage != tavo::Page::analyser)
        if (auto* pane = devicePanes[(size_t) currentDevice].get())
            pane->layout();
    refreshShownPage(); // hidden, it was not refreshed
    showConverterNames();
    giveRoutingKeysTheFocus (true);
}

// Passes a fixed set of keys to the output panel of the current pane, so they work while this
// component has the focus. Returning false for the rest, or when the panel does not take the key,
// lets JUCE offer it elsewhere.
bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    auto* pane = devicePanes[(size_t) currentDevice].get();
    auto* outputs = pane != nullptr ? pane->getOutputsPanel() : nullptr;
    if (outputs == nullptr)
        return false;

    const auto mods = key.getModifiers();
    // Letters arrive in either case, depending on the platform.
    const int code = key.getKeyCode() < 256 ? (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) : key.getKeyCode();
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
    static const int plainKeys[] = { juce::KeyPress::tabKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey,
                                     juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::pageUpKey,
                                     juce::KeyPress::pageDownKey, juce::KeyPress::F10Key, juce::KeyPress::F11Key,
                                     juce::KeyPress::F12Key, 'L', 'M', 'D' };

    // The listed keys count only without Shift, Ctrl or Alt: a lower-case m (109) is folded to M
    // (77) and passes, while Ctrl+M does not. Shift+Tab, Alt+Up and Alt+Down are the exceptions.
    // Their text character of 0 makes JUCE compare just the key code and modifiers.
    const bool forwarded = (plain && std::find (std::begin (plainKeys), std::end (plainKeys), code) != std::end (plainKeys))
                           || key == juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)
                           || key == juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0)
                           || key == juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0);

    return forwarded && outputs->keyPressed (key);
}

void MainComponent::layoutDevicePages()
{
    for (int i = 0; i < deviceCount; ++i)
        if (auto* pane = devicePanes[(size_t) i].get())
            pane->layout();
}

// The counterpart is releaseRateSelectorWhenDue, which timerCallback calls on the panes it does
// not refresh, so a held selector is let go even after the user moves to another tab or to the
// analyser.
void MainComponent::holdRateSelector (juce::ComboBox& selector, juce::uint32 now)
{
    if (auto* pane = devicePanes[(size_t) currentDevice].get())
        pane->holdRateSelector (selector, now);
}

//==============================================================================
void MainComponent::timerCallback()
{
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFFB to 5 gives 10. The
    // stored time moves on with every call, so elapsed is the gap since the last call and not
    // since the last refresh.
    const juce::uint32 now = tavo::millisecondCounter();
    const juce::uint32 elapsed = now - previousRefreshTime;
    previousRefreshTime = now;

    // Waits until the component is on screen. The flag is cleared first so that the check starts
    // once, and this stands before the interval test so that a short gap does not hold it back.
    if (updateCheckPending && isShowing())
    {
        updateCheckPending = false;
        updateChecker->startUpdateCheck();
    }

    if (elapsed < minRefreshIntervalMs)
        return;

    updateNoConverterHint();
    giveRoutingKeysTheFocus (false);

    // The order matters for the latency text: updateStatusImage sets lastLinkType and
    // updateSelectors sets lastRateIndex, and updateLatency reads both.
    auto* d = getCurrentDevice();
    if (d != nullptr)
    {
        updateStatusImage (d);
        updateSelectors (*d);
        if (tabs != nullptr && tabs->getCurrentTabIndex() != -1)
            currentDevice = tabs->getCurrentTabIndex();
        updateLatency();
    }
    else
        updateStatusImage (nullptr);
    slotRow->update();

    // Only the page shown mirrors its controls and moves its meters; the others' devices keep
    // their registers current, and a page is refreshed at once when its tab is chosen.
    for (int i = 0; i < deviceCount; ++i)
        if (auto* pane = devicePanes[(size_t) i].get(); pane != nullptr && (i != currentDevice || currentPage == tavo::Page::analyser))
            pane->releaseRateSelectorWhenDue();
    refreshShownPage();

    // A finished download is picked up by polling here, so it is handled only on calls that pass
    // the interval test.
    if (updateChecker->isDownloadFinished())
        updateChecker->processFinishedDownload();
}

// The analyser panel's timerCallback is called by hand, so its pace follows this component's
// refresh. A tab change calls this too, because a hidden page has not been kept up to date.
void MainComponent::refreshShownPage()
{
    if (currentPage == tavo::Page::analyser)
    {
        if (auto* rta = rtaPanels[(size_t) currentDevice].get())
            rta->timerCallback();
    }
    else if (auto* pane = devicePanes[(size_t) currentDevice].get())
        pane->refresh();
}

// lastLinkType holds the last link type in its low seven bits and uses 0x80 to mark it as lost.
// Losing USB (2) gives 0x82 and shows the USB off image once; later calls see the bit and return.
// When USB comes back, 2 differs from 0x82, so the on image is set again. Images are therefore
// loaded on changes and not on each refresh.
void MainComponent::updateStatusImage (CMidiDevice* device)
{
    if (statusButton == nullptr)
        return;

    if (device != nullptr)
    {
        auto* link = device->GetLink();
        const int type = link != nullptr ? link->GetInterfaceType() : 0;
        if (type == lastLinkType)
            return;
        lastLinkType = (juce::uint8) type;
        if (const auto* images = imagesForLink (type))
        {
            setButtonImage (*statusButton, toolbarImage (images->on));
            statusButton->setTooltip (images->onTip);
        }
        else
            setButtonImage (*statusButton, {});
        return;
    }

    if ((lastLinkType & 0x80) != 0)
        return;
    lastLinkType |= 0x80;
    if (const auto* images = imagesForLink (lastLinkType & 0x7F))
    {
        setButtonImage (*statusButton, toolbarImage (images->off));
        statusButton->setTooltip (images->offTip);
    }
    else
        setButtonImage (*statusButton, {});
}

// Item ids are the index plus 1, because id 0 means no selection in a JUCE combo box. Suppose the
// device runs at 48 kHz (index 1, id 2) and the user picks 96 kHz (id 4), which is not taken: once
// the box is enabled, 4 differs from 2 and the selection returns to 2. While it is disabled, only
// a real change of the device's rate is shown.
void MainComponent::updateSelectors (CMidiDevice& device)
{
    const auto rateIndex = (juce::uint8) device.GetSampleRate();
    if (rateSelector != nullptr)
    {
        // A choice the device did not take (refused by the USB driver, or the expansion card
        // holds the clock) gives way to the rate the device runs at once the box is not resting.
        const int shownId = rateIndex < 6 ? rateIndex + 1 : 0;
        const bool showsAnotherRate = rateSelector->isEnabled() && rateSelector->getSelectedId() != shownId;
        if (rateIndex != lastRateIndex || showsAnotherRate)
        {
            lastRateIndex = rateIndex;
            // No notification is sent, here or for the clock, so showing the device's state is not
            // mistaken for a choice by the user.
            rateSelector->setSelectedId (rateIndex + 1, juce::dontSendNotification);
        }
    }

    if (clockSelector != nullptr)
        clockSelector->setSelectedId (device.GetClockSource() + 1, juce::dontSendNotification);
}

// Each count stands for 512 ns. A count of 100 is 51200 ns, shown as 51.2 us; at 48000 Hz a sample
// lasts about 20833 ns, which makes 2.5 samples. For an index outside the table the rate is 0, the
// sample length becomes infinite and the result reads 0.0 samples.
juce::String MainComponent::latencyText (juce::uint32 count, int rateIndex)
{
    static const double rates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };
    const double rate = juce::isPositiveAndBelow (rateIndex, 6) ? rates[rateIndex] : 0.0;
    const double t = (double) count * 512.0;
    return juce::String::formatted ("PCIe Latency: %4.1lf us %4.1lf Samples", t / 1000.0, t / ((1.0 / rate) * 1000000000.0));
}

// Shows the latency only for a connected PCIe link with showLatency set. The status read must
// succeed with bits 19 and 20 both set; in all other cases the label is hidden and emptied, so no
// stale figure remains.
void MainComponent::updateLatency()
{
    bool shown = false;
    if (lastLinkType == CMidiInterface::interfacePcie && showLatency)
    {
        auto* connections = window.getDeviceManager().getConnections();
        const auto card = tavo::PcieCard::of (connections != nullptr ? connections->getHal() : nullptr, (uint16_t) currentDevice);

        juce::uint32 status = 0, count = 0;
        if (card.read (CMixerAPI::controlStatusWord, status, CMixerAPI::lineStatus)
            && (status & (1u << 19)) != 0 && (status & (1u << 20)) != 0)
        {
            card.read (CMixerAPI::controlLatency, count);
            latencyLabel->setVisible (true);
            latencyLabel->setText (latencyText (count, lastRateIndex), juce::dontSendNotification);
            shown = true;
        }
    }

    if (! shown && latencyLabel->isVisible())
    {
        latencyLabel->setVisible (false);
        latencyLabel->setText ({}, juce::dontSendNotification);
    }
}

//==============================================================================
juce::XmlElement MainComponent::createScene (const juce::String& version)
{
    auto root = scenes::createScene (version, { showAdapter, showXBay });
    for (int i = 0; i < deviceCount; ++i)
        if (auto* pane = devicePanes[(size_t) i].get())
            scenes::savePage (root, i, pane->getDevice(), pane->getLinkMasks());
    return root;
}

// Restores only the view part of a scene: the pane flags and the link masks. The flags start from
// the current values before the scene is read over them.
void MainComponent::restoreSceneView (const juce::XmlElement& root)
{
    scenes::PaneFlags panes { showAdapter, showXBay };
    scenes::readPaneFlags (root, panes);
    showAdapter = panes.showAdapter;
    showXBay = panes.showXBay;
    if (adapterButton != nullptr)
        adapterButton->setToggleState (showAdapter, juce::dontSendNotification);
    if (xbayButton != nullptr)
        xbayButton->setToggleState (showXBay, juce::dontSendNotification);

    for (int i = 0; i < deviceCount; ++i)
    {
        auto* pane = devicePanes[(size_t) i].get();
        if (pane == nullptr)
            continue;
        if (auto* page = scenes::findPage (root, i))
        {
            auto links = pane->getLinkMasks();
            // nullptr is passed in place of a device, so this call works on the link masks alone.
            // They are read from the pane first and handed back afterwards. A page that the scene
            // does not contain keeps its masks but is still laid out again.
            scenes::restorePage (*page, nullptr, links);
            pane->setLinkMasks (links);
        }
        pane->layout();
    }
}

// Needs the toolbar items to have been found, since both buttons are used without a null test.
void MainComponent::restorePaneState (juce::PropertySet& settings)
{
    namespace keys = tavo::settingsKeys;
    showAdapter = keys::readShowAdapter (settings);
    showXBay = keys::readShowXBay (settings);
    adapterButton->setToggleState (showAdapter, juce::dontSendNotification);
    xbayButton->setToggleState (showXBay, juce::dontSendNotification);

    // The page reached can differ from the stored one, as a device without extended mode falls
    // back to routing, so the next test looks at currentPage. The extra layout covers the case
    // where setPage returned early because routing was already shown.
    setPage (keys::readCurrentPage (settings));
    if (currentPage == tavo::Page::routing)
        devicePanes[(size_t) currentDevice]->layout();

    for (int i = 0; i < juce::jmax (1, deviceCount); ++i)
    {
        rtaPanels[(size_t) i]->restoreSettings (settings);
        devicePanes[(size_t) i]->restoreLinkStates (settings);
    }
}

// Writes what restorePaneState reads back. The page saved is the one actually shown, including a
// fallback to routing.
void MainComponent::savePaneState (juce::PropertySet& settings)
{
    namespace keys = tavo::settingsKeys;
    keys::writeCurrentPage (settings, currentPage);
    settings.setValue (keys::showAdapter, showAdapter);
    settings.setValue (keys::showXBay, showXBay);
    for (int i = 0; i < deviceCount; ++i)
    {
        rtaPanels[(size_t) i]->saveSettings (settings);
        devicePanes[(size_t) i]->saveLinkStates (settings);
    }
}
