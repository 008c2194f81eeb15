#pragma once

#include "ui/DevicePageOwner.h"
#include "ui/toolbar/VarkToolbarItemFactory.h"

#include <array>

class MainAppWindow;
class MetersRTA;
class MonitorSource;
class ComboBoxToolbarItem;
class NoConverterHint;
class SceneSlotRow;
class TextButtonToolbarItem;
namespace tavo { class ApplicationState; class UpdateChecker; class UpdateHost; }

/** The content of the main window: the toolbar along the top and one device page per active
    device below it (with tabs when there are several), each either the routing page or the
    analyser page. Its refresh is the one entry point through which new register data reaches
    the screen. */
class MainComponent : public juce::Component,
                      public DevicePageOwner,
                      private juce::ChangeListener,
                      private juce::Timer
{
public:
    /** appState gives the stored window size and the update settings; it outlives the component. */
    MainComponent (MainAppWindow& window, tavo::ApplicationState& appState);
    ~MainComponent() override;

    /** Updates the toolbar and every page from the register images. Never started as a timer:
        the device manager calls it when meter or analyser data has arrived. */
    void refresh() { timerCallback(); }

    /** Shows the analyser or the routing page; a converter without the analyser gets the routing page. */
    void setPage (tavo::Page page) override;

    void restorePaneState (juce::PropertySet& settings);

    /** Starts an update check now ("Check for Updates"); the automatic one runs on the first
        refresh while this component is showing. */
    void startUpdateCheck();
    tavo::UpdateChecker& getUpdateChecker() noexcept { return *updateChecker; }

    /** The scene document of every device page, with the pane flags. */
    juce::XmlElement createScene (const juce::String& version);
    /** Restores what a scene document holds for the window: the pane flags and each page's
        link masks. The converters' values are written by the scene commands. */
    void restoreSceneView (const juce::XmlElement& root);
    void savePaneState (juce::PropertySet& settings);

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // DevicePageOwner
    CMidiDevice* getDeviceAt (int index) override;
    CMidiDevice* getCurrentDevice() override { return getDeviceAt (currentDevice); }
    bool isAdapterShown() const override { return showAdapter; }
    void setAdapterShown (bool shown) override { showAdapter = shown; }
    bool isXBayShown() const override { return showXBay; }
    void setXBayShown (bool shown) override { showXBay = shown; }
    void layoutDevicePages() override;
    void holdRateSelector (juce::ComboBox& selector, juce::uint32 now) override;

    MonitorSource* getDevicePane (int i) const { return juce::isPositiveAndBelow (i, deviceCount) ? devicePanes[(size_t) i].get() : nullptr; }
    MetersRTA* getRtaPanel (int i) const { return juce::isPositiveAndBelow (i, deviceCount) ? rtaPanels[(size_t) i].get() : nullptr; }
    juce::Toolbar& getToolbar() noexcept { return *toolbar; }
    juce::TabbedComponent* getTabs() const noexcept { return tabs.get(); }
    /** What shows instead of the device page while no converter answers; nullptr otherwise. */
    NoConverterHint* getNoConverterHint() const noexcept { return hintShown ? hint.get() : nullptr; }
    juce::Label& getLatencyLabel() noexcept { return *latencyLabel; }
    juce::ComboBox* getRateSelector() const noexcept { return rateSelector; }
    juce::ImageButton* getStatusButton() const noexcept { return statusButton; }
    juce::TextButton* getRoutingButton() const noexcept { return routingButton; }
    juce::TextButton* getRtaButton() const noexcept { return rtaButton; }
    juce::TextButton* getAdapterButton() const noexcept { return adapterButton; }
    juce::TextButton* getXBayButton() const noexcept { return xbayButton; }
    SceneSlotRow& getSlotRow() noexcept { return *slotRow; }

    /** Opens the "Rename Converter" dialog for the device of page index; the name chosen is kept
        by the device's serial number in the settings and shown on its tab and in the title. */
    void renameConverter (int index);
    /** Whether the device of page index has a serial number to keep a name by. */
    bool canRenameConverter (int index);
    /** The name the user gave the device of page index, or empty. */
    juce::String getConverterName (int index);

    /** The latency text for a transfer count in units of 512 ns at a rate index. */
    static juce::String latencyText (juce::uint32 count, int rateIndex);

    static constexpr int maxPages = 8;

    MainAppWindow& window;
    int deviceCount = 0;
    int currentDevice = 0;
    juce::uint8 lastLinkType = 0xFF;
    tavo::Page currentPage = tavo::Page::none;
    bool showAdapter = true;
    bool showXBay = false;
    bool showLatency = false;
    juce::uint8 lastRateIndex = 0xA5;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void findToolbarItems();
    void updateStatusImage (CMidiDevice* device);
    /** The controls and meters of the page shown, from its device's registers. */
    void refreshShownPage();
    void updateSelectors (CMidiDevice& device);
    void updateLatency();
    void showRoutingAndRtaButtons (bool routing, bool rta);
    void setReportingMode (CMidiDevice* device, juce::uint8 mode);

    /** Shows the hint instead of the device pages while no converter is active, and the pages
        (with the toolbar's device controls) again once one is. */
    void updateNoConverterHint();
    void showDeviceControls (bool shown);

    /** Gives the outputs panel of the shown routing page the keyboard focus, so that the routing
        keys work without a click first. On a refresh only while nothing in the window has the
        focus; when a page has just been shown, also from another control of this component. A
        text field, a dialog or another program keeps the focus. */
    void giveRoutingKeysTheFocus (bool pageShown);

    /** The tab's menu (right click): "Rename Converter...". */
    void showTabMenu (int index);
    /** Tab texts, their tooltips (the serial number) and the window title from the names. */
    void showConverterNames();
    /** Where the names are kept: the application's settings, else names for this run only. */
    juce::PropertySet& converterNames();

    std::array<std::unique_ptr<juce::Viewport>, maxPages> viewports;
    std::array<std::unique_ptr<MetersRTA>, maxPages> rtaPanels;
    std::array<std::unique_ptr<MonitorSource>, maxPages> devicePanes;
    VarkToolbarItemFactory toolbarFactory;
    std::unique_ptr<juce::Toolbar> toolbar;
    std::unique_ptr<juce::TabbedComponent> tabs;
    std::unique_ptr<juce::Label> latencyLabel;
    std::unique_ptr<NoConverterHint> hint;
    std::unique_ptr<SceneSlotRow> slotRow;
    bool hintShown = false;

    // Refreshes closer together than this are dropped.
    static constexpr juce::uint32 minRefreshIntervalMs = 2;
    juce::uint32 previousRefreshTime = 0;

    std::unique_ptr<tavo::UpdateHost> updateHost;
    std::unique_ptr<tavo::UpdateChecker> updateChecker;
    bool updateCheckPending = true;

    tavo::ApplicationState& appState;
    juce::String baseTitle;
    juce::PropertySet sessionNames;
    ComboBoxToolbarItem* rateItem = nullptr;
    juce::ComboBox* rateSelector = nullptr;
    juce::ComboBox* clockSelector = nullptr;
    juce::TextButton* routingButton = nullptr;
    juce::TextButton* rtaButton = nullptr;
    juce::TextButton* adapterButton = nullptr;
    juce::TextButton* xbayButton = nullptr;
    juce::ImageButton* statusButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
