#include "WindowFixture.h"

#include "settings/SettingsReaders.h"
#include "app/SettingsStorage.h"
#include "devices/protocol/DeviceIdentity.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterAddresses.h"
#include "files/PropertiesXml.h"
#include "support/Gestures.h"
#include "support/Snapshot.h"
#include "ui/dialogs/Connection.h"
#include "ui/dialogs/RenameConverter.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/MonitorSourceOutputs.h"
#include "ui/toolbar/ToolbarItemIds.h"
#include "window/NoConverterHint.h"

using simlinks::heardStarting;
using namespace tavo::test;

namespace
{
using Key = juce::KeyPress;

/** The window gets the system's keyboard focus (once the display has mapped it), as a window
    manager gives it to a new window or back to a window whose dialog closed. */
bool focusWindow (MainAppWindow& window)
{
    const auto focused = [&window] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); };
    for (int i = 0; i < 50 && ! focused(); ++i)
    {
        window.toFront (true);
        settle();
    }
    return focused();
}

/** The window up and focused, the routing page chosen as a start without stored page settings does. */
void showWindow (MainAppWindow& window, MainComponent& main)
{
    window.setVisible (true);
    juce::PropertySet none;
    main.restorePaneState (none);
    settle(); // the toolbar's command buttons are enabled by a message once the commands are registered
    ASSERT_TRUE (focusWindow (window));
}

/** Answers the "Rename Converter" dialog from inside its modal loop: types the name, presses Return. */
std::shared_ptr<bool> answerRename (const juce::String& name)
{
    return whenDialogShows ("Rename Converter", [name] (juce::DialogWindow& dialog)
    {
        if (auto* content = dynamic_cast<RenameConverter*> (dialog.getContentComponent()))
        {
            content->nameEditor.selectAll();
            pressKey (content->nameEditor, Key (Key::deleteKey));
            typeText (content->nameEditor, name);
            pressKey (content->nameEditor, Key (Key::returnKey));
        }
    });
}
} // namespace

TEST (NoConverterHintText, NamesTheLinksThatAreOnAndTheTcpipAddress)
{
    struct Case
    {
        juce::uint8 mask;
        const char* address;
        const char* text;
    };
    const Case cases[] = {
        { 0x0e, "", "Tavo Remote is looking for a Tavo converter on USB, Thunderbolt and Dante." },
        { 0, "10.0.0.7", "Tavo Remote is looking for a Tavo converter on USB, Thunderbolt and Dante." },
        { 0x10, "", "Tavo Remote is looking for a Tavo converter on TCP/IP on the local subnet." },
        { 0x18, " 192.168.1.20 ", "Tavo Remote is looking for a Tavo converter on Dante and TCP/IP at 192.168.1.20." },
        { 0x01, "", "No link is switched on: Tavo Remote is not looking for a converter." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (NoConverterHint::searchText (c.mask, c.address), c.text) << (int) c.mask << " " << c.address;
}

TEST_F (WindowFixture, WithoutAConverterTheWindowSaysWhatItLooksForUntilOneAnswers)
{
    app.validConnections = CMidiConnections::danteBit | CMidiConnections::tcpipBit;
    app.tcpipAddress = "192.168.1.20";
    openWindow();
    showWindow (*window, *main);
    tick (3);

    auto* hint = main->getNoConverterHint();
    ASSERT_NE (hint, nullptr);
    EXPECT_TRUE (hint->isShowing());
    const auto text = hint->getText();
    EXPECT_TRUE (text.contains ("on Dante and TCP/IP at 192.168.1.20.")) << text;
    EXPECT_TRUE (text.contains ("Nothing has answered yet.")) << text;
    EXPECT_TRUE (text.contains ("./run")) << text;
    EXPECT_FALSE (main->getDevicePane (0)->isShowing()) << "no empty mixer";
    for (juce::Component* c : { (juce::Component*) main->getRateSelector(), (juce::Component*) main->getRoutingButton(),
                                (juce::Component*) main->getAdapterButton(), (juce::Component*) main->getXBayButton() })
        EXPECT_FALSE (c->isShowing()) << c->getName();
    keepSnapshot (snapshot (*window), "window-no-converter");

    // The button opens the Connection dialog.
    auto opened = whenDialogShows ("Select Connection", [] (juce::DialogWindow& dialog) { pressKey (dialog, Key (Key::escapeKey)); });
    clickWithMouse (hint->getConnectionButton());
    EXPECT_TRUE (*opened);

    // A converter answers: its page replaces the hint.
    auto& simulatedDevice = makeDevice();
    links->dante = { &simulatedDevice };
    tick (125);
    ASSERT_NE (device (0), nullptr);
    refreshNow();
    EXPECT_EQ (main->getNoConverterHint(), nullptr);
    EXPECT_FALSE (hint->isVisible());
    EXPECT_TRUE (main->getDevicePane (0)->isShowing());
    EXPECT_TRUE (main->getRateSelector()->isShowing());
    EXPECT_TRUE (main->getRoutingButton()->isShowing());
    EXPECT_TRUE (main->getAdapterButton()->isShowing());
    keepSnapshot (snapshot (*window), "window-converter-appeared");
}

TEST_F (WindowFixture, TheRoutingKeysWorkWithoutAClickOnceAConverterAppearsAfterTheWindow)
{
    app.validConnections = CMidiConnections::danteBit | CMidiConnections::tcpipBit;
    app.tcpipAddress = "127.0.0.9";
    openWindow();
    showWindow (*window, *main);
    tick (3);
    ASSERT_NE (main->getNoConverterHint(), nullptr);

    // The converter answers while the user types in the Connection dialog's address field: the
    // field keeps the keys.
    auto& simulatedDevice = makeDevice();
    bool fieldKeptFocus = false;
    auto opened = whenDialogShows ("Select Connection", [&] (juce::DialogWindow& dialog)
    {
        auto* connection = dynamic_cast<Connection*> (dialog.getContentComponent());
        if (connection == nullptr)
            return;
        connection->addressEditor.grabKeyboardFocus();
        ASSERT_TRUE (connection->addressEditor.hasKeyboardFocus (false));
        links->dante = { &simulatedDevice };
        tick (125);
        refreshNow();
        fieldKeptFocus = connection->addressEditor.hasKeyboardFocus (false);
        pressKey (dialog, Key (Key::escapeKey));
    });
    clickWithMouse (main->getNoConverterHint()->getConnectionButton());
    ASSERT_TRUE (*opened);
    ASSERT_NE (device (0), nullptr);
    EXPECT_TRUE (fieldKeptFocus);
    EXPECT_EQ (main->getNoConverterHint(), nullptr);

    // Back in the window (given the focus again, as a window manager does when a dialog closes),
    // the routing keys reach the converter with no click first.
    ASSERT_TRUE (focusWindow (*window));
    refreshNow();
    auto* outputs = main->getDevicePane (0)->getOutputsPanel();
    EXPECT_TRUE (outputs->hasKeyboardFocus (false));

    struct Case
    {
        Key key;
        const char* heard; // the start of the writes expected; nullptr: none
        int selectedPairAfter;
    };
    const Case cases[] = {
        { Key ('m'), "write 544 = ", 0 },
        { Key (Key::downKey), "write 512 = ", 0 },
        { Key (Key::tabKey), nullptr, 1 },
        { Key ('d'), "write 560 = ", 1 },
        { Key ('l'), nullptr, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription().toStdString());
        simulatedDevice.getWireRecord().clear();
        EXPECT_TRUE (pressKeysInWindow (*window, { c.key }));
        tick();
        const auto writes = heardStarting (simulatedDevice, "write ");
        if (c.heard != nullptr)
        {
            EXPECT_TRUE (writes.size() > 0 && writes[0].startsWith (c.heard)) << writes.joinIntoString (", ");
        }
        else
        {
            EXPECT_TRUE (writes.isEmpty()) << writes.joinIntoString (", ");
        }
        EXPECT_EQ (outputs->getSelectedPair(), c.selectedPairAfter);
    }
}

TEST_F (WindowFixture, AfterAPageOrTabChangeTheRoutingKeysGoToTheShownConverter)
{
    auto& first = makeDevice();
    auto& second = makeDevice();
    pendingLinks->midiPorts = { &first, &second };
    openWindow();
    showWindow (*window, *main);
    refreshNow();

    // To the analyser page and back with the toolbar buttons: the button clicked keeps no keys.
    clickWithMouse (*main->getRtaButton());
    clickWithMouse (*main->getRoutingButton());
    ASSERT_EQ (main->currentPage, tavo::Page::routing);
    refreshNow(); // the window refreshes many times a second while a converter reports
    first.getWireRecord().clear();
    EXPECT_TRUE (pressKeysInWindow (*window, { Key ('m') }));
    EXPECT_FALSE (heardStarting (first, "write 544 = ").isEmpty());

    clickWithMouse (*main->getTabs()->getTabbedButtonBar().getTabButton (1));
    ASSERT_EQ (main->currentDevice, 1);
    refreshNow();
    first.getWireRecord().clear();
    second.getWireRecord().clear();
    EXPECT_TRUE (pressKeysInWindow (*window, { Key ('m') }));
    EXPECT_FALSE (heardStarting (second, "write 544 = ").isEmpty());
    EXPECT_TRUE (heardStarting (first, "write ").isEmpty());
}

TEST_F (WindowFixture, AValueChangedOnAHiddenConverterShowsTheMomentItsTabIsChosen)
{
    auto& first = makeDevice();
    auto& second = makeDevice();
    pendingLinks->midiPorts = { &first, &second };
    openWindow();
    showWindow (*window, *main);
    refreshNow();

    auto& hidden = *main->getDevicePane (1)->getOutputsPanel();
    const double faderBefore = hidden.fader (0).getValue();
    const int address = tavo::outputVolumeAddress (0);
    const auto changed = tavo::outputVolumeCode (-200);
    ASSERT_NE (second.getRegister (address), changed);
    second.setRegister (address, changed); // on the converter's front panel

    // The background reads bring it into the device's registers within their 2 s cycle, while
    // the page stays hidden and does nothing with it.
    for (int ms = 0; ms < 4000 && device (1)->GetRegister (address) != changed; ms += 16)
    {
        tick();
        refreshNow();
    }
    ASSERT_EQ (device (1)->GetRegister (address), changed);
    EXPECT_EQ (hidden.fader (0).getValue(), faderBefore) << "a hidden page mirrors nothing";

    clickWithMouse (*main->getTabs()->getTabbedButtonBar().getTabButton (1));
    ASSERT_EQ (main->currentDevice, 1);
    EXPECT_NE (hidden.fader (0).getValue(), faderBefore) << "shown with the tab, before any tick or refresh";
}

TEST_F (WindowFixture, AConverterRenamedFromItsTabKeepsItsNameBySerialNumberInTheSettingsFile)
{
    const juce::TemporaryFile settingsFile (".xml");
    tavo::FileSettingsStorage storage (settingsFile.getFile(), {});
    app.storedSettings = &storage.values();

    auto& first = makeDevice();
    Identity secondIdentity;
    secondIdentity.serial = { 22, 8, 7 };
    auto& second = makeDevice (secondIdentity);
    pendingLinks->dante = { &first, &second };
    app.validConnections = CMidiConnections::danteBit;
    openWindow();
    showWindow (*window, *main);

    auto& bar = main->getTabs()->getTabbedButtonBar();
    const auto serial = tavo::serialText (device (1)->GetSerial());
    const auto defaultName = device (1)->GetDisplayName(); // "2: Tavo 2..."
    ASSERT_TRUE (defaultName.startsWith ("2: "));
    EXPECT_EQ (bar.getTabButton (1)->getTooltip(), "Serial number " + serial) << "until it is named";
    EXPECT_EQ (window->getName(), "Tavo Remote");

    // A right click on the second tab, "Rename Converter..." chosen with the keys, a name typed.
    auto answered = answerRename ("Booth");
    clickWithMouse (*bar.getTabButton (1), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (pressKeysInWindow (*window, { Key (Key::downKey), Key (Key::returnKey) }));
    settle (100);
    ASSERT_TRUE (*answered);

    EXPECT_EQ (main->getTabs()->getTabNames()[1], "2: Booth");
    EXPECT_EQ (main->getTabs()->getTabNames()[0], device (0)->GetDisplayName());
    EXPECT_TRUE (bar.getTabButton (1)->getTooltip().endsWith ("serial number " + serial));
    EXPECT_EQ (window->getName(), "Tavo Remote") << "the first converter is shown";
    clickWithMouse (*bar.getTabButton (1));
    EXPECT_EQ (window->getName(), "Tavo Remote - Booth");

    ASSERT_TRUE (storage.saveIfNeeded());
    juce::PropertySet saved;
    juce::String error;
    ASSERT_TRUE (tavo::readPropertiesFile (settingsFile.getFile(), tavo::maxSettingsFileBytes, saved, error)) << error;
    EXPECT_EQ (saved.getValue (tavo::settingsKeys::converterNameKey (serial)), "Booth");
    EXPECT_EQ (saved.getAllProperties().size(), 1) << "the other converter has no name";

    // The next window finds the name again.
    closeWindow();
    pendingLinks = std::make_unique<simlinks::SimulatedLinkFactory>();
    pendingLinks->dante = { &first, &second };
    openWindow();
    ASSERT_NE (main->getTabs(), nullptr);
    EXPECT_EQ (main->getTabs()->getTabNames()[1], "2: Booth");
}

TEST_F (WindowFixture, AConverterRenamedFromTheMainMenuShowsItsNameInTheTitleUntilTheNameIsCleared)
{
    pendingLinks->midiPorts = { &makeDevice() };
    openWindow();
    showWindow (*window, *main);
    auto& toolbar = main->getToolbar();
    juce::Component* menuButton = nullptr;
    for (int i = 0; i < toolbar.getNumItems(); ++i)
        if (toolbar.getItemId (i) == MenuItem)
            menuButton = toolbar.getItemComponent (i);
    ASSERT_NE (menuButton, nullptr);

    for (const char* name : { "Studio A", "" })
    {
        SCOPED_TRACE (name);
        auto answered = answerRename (name);
        // The main menu runs modally: with nothing to undo or redo, "Rename Converter..." is its third
        // enabled entry, after "History..." and "Connection...".
        // The keys go to the menu once it is up (a loaded machine may take a while to show it).
        auto pressWhenShown = std::make_shared<std::function<void (int)>>();
        *pressWhenShown = [this, pressWhenShown] (int triesLeft) {
            if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
                pressKeysInWindow (*window, { Key (Key::downKey), Key (Key::downKey), Key (Key::downKey), Key (Key::returnKey) });
            else if (triesLeft > 0)
                juce::Timer::callAfterDelay (20, [pressWhenShown, triesLeft] { (*pressWhenShown) (triesLeft - 1); });
        };
        juce::Timer::callAfterDelay (20, [pressWhenShown] { (*pressWhenShown) (250); });
        clickWithMouse (*menuButton);
        for (int i = 0; i < 250 && ! *answered; ++i)
            settle (20);
        settle (100);
        ASSERT_TRUE (*answered);
        EXPECT_EQ (window->getName(), juce::String (name).isEmpty() ? "Tavo Remote" : "Tavo Remote - " + juce::String (name));
        EXPECT_EQ (main->getConverterName (0), name);
    }
}
