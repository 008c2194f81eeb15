/*
 * Checks the main component from the outside: tests open the window on simulated converters, set
 * registers, pages, tabs or the clock, refresh, and then compare the controls with what was
 * written on the wire. Most of the tests are tables of cases that close the window and fill a new
 * link factory before opening again, since devices are picked up from that factory. Time is
 * simulated where limits matter, so the order of advancing the clock and refreshing is part of the
 * test. Two tests need no window and call static text and name functions directly.
 */
#include "WindowFixture.h"

#include "devices/usb/FakeUsbDriver.h"
#include "devices/protocol/RegisterMap.h"
#include "support/Gestures.h"
#include "support/LogCapture.h"
#include "ui/metering/MetersRTA.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/MonitorSourceOutputs.h"
#include "ui/toolbar/ToolbarImages.h"

using simlinks::heardStarting;

namespace
{
/** What the component paints under its children. */
juce::Colour backgroundOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    // Calling paint() directly leaves the children out. The image covers only the top left 20 by
    // 20 pixels, which is enough because one pixel of the background is all that is read.
    c.paint (g);
    return image.getPixelAt (10, 10);
}
} // namespace

TEST_F (WindowFixture, OneDeviceGetsAPlainPageAndSeveralGetTabsNamedByTheDevices)
{
    // No device and one device must look the same from outside, a plain page without tabs. Two is
    // the smallest number that brings the tab bar and the other background.
    for (int n : { 0, 1, 2 })
    {
        SCOPED_TRACE (std::to_string (n) + " devices");
        closeWindow();
        pendingLinks = std::make_unique<simlinks::SimulatedLinkFactory>();
        for (int i = 0; i < n; ++i)
            pendingLinks->midiPorts.push_back (&makeDevice());
        openWindow();

        EXPECT_EQ (main->deviceCount, std::max (n, 1)) << "one page even without a device";
        EXPECT_NE (main->getDevicePane (0), nullptr);
        // The index asked for is the first one past the last page: 1 for no device or one device,
        // 2 for two. A pane beyond the end must be null.
        EXPECT_EQ (main->getDevicePane (n > 1 ? n : 1), nullptr);
        EXPECT_EQ (main->getTabs() != nullptr, n > 1);
        EXPECT_EQ (backgroundOf (*main), juce::Colour (n > 1 ? 0xFF708090 : 0xFF3F3F3F));
        EXPECT_EQ (main->getBounds().getWidth(), 1060);
        EXPECT_EQ (main->getBounds().getHeight(), 780);

        if (auto* tabs = main->getTabs())
        {
            ASSERT_EQ (tabs->getNumTabs(), n);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ (tabs->getTabNames()[i], device (i)->GetDisplayName());
            // Both converters are made with the same defaults, yet their tabs must still be told
            // apart.
            EXPECT_NE (device (0)->GetDisplayName(), device (1)->GetDisplayName());
        }
    }
}

// Board 4 or firmware 7 is enough on its own to make a device current, as the first two cases
// show. Register 27 receives 10 for the analyser page and 6 for the routing page, and older
// devices must not be sent either.
TEST_F (WindowFixture, PageSwitchesSetTheReportingModeOfCurrentDevicesOnly)
{
    struct Case
    {
        const char* description;
        int board, firmwareMajor;
        bool current;
        bool routingButtonShownOnOldDevice;
    };
    const Case cases[] = {
        { "board 4", 4, 6, true, true },
        { "firmware 7", 3, 7, true, true },
        { "board 3, firmware 6", 3, 6, false, true },
        { "board 0, firmware 6", 0, 6, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        closeWindow();
        pendingLinks = std::make_unique<simlinks::SimulatedLinkFactory>();
        auto& simulatedDevice = makeDevice (identity (c.board, c.firmwareMajor));
        pendingLinks->midiPorts = { &simulatedDevice };
        openWindow();
        // Fetched anew for each case, because the buttons belong to the window just opened.
        auto* routing = main->getRoutingButton();
        auto* rta = main->getRtaButton();
        EXPECT_EQ (routing->isVisible(), c.current) << "an older device has no page buttons at first";
        EXPECT_EQ (rta->isVisible(), c.current);

        // On an older device this request ends on the routing page. It is also what first brings
        // up the routing button on board 3, while on board 0 the button stays hidden.
        main->setPage (tavo::Page::analyser);

        if (c.current)
        {
            EXPECT_EQ (main->currentPage, tavo::Page::analyser);
            EXPECT_EQ (heardStarting (simulatedDevice, "write 27 = "), juce::StringArray ("write 27 = 10"));
            EXPECT_TRUE (rta->getToggleState());
            EXPECT_FALSE (routing->getToggleState());
            EXPECT_FALSE (main->getAdapterButton()->isVisible());
            EXPECT_FALSE (main->getXBayButton()->isVisible());
            // Pages out of view are taken out of their parent and not just hidden, so having a
            // parent is the sign of the page shown.
            EXPECT_NE (main->getRtaPanel (0)->getParentComponent(), nullptr) << "the analyser page is in view";
        }
        else
        {
            EXPECT_EQ (main->currentPage, tavo::Page::routing) << "older devices have no analyser page";
            EXPECT_TRUE (heardStarting (simulatedDevice, "write 27 = ").isEmpty());
            EXPECT_FALSE (rta->isVisible());
            EXPECT_EQ (routing->isVisible(), c.routingButtonShownOnOldDevice);
            EXPECT_TRUE (routing->getToggleState());
        }

        simulatedDevice.getWireRecord().clear();
        main->setPage (tavo::Page::routing);
        // The second call asks for the page already shown. A current device must therefore hear
        // one write of 6 and not two.
        main->setPage (tavo::Page::routing);
        EXPECT_EQ (main->currentPage, tavo::Page::routing);
        EXPECT_EQ (heardStarting (simulatedDevice, "write 27 = "), c.current ? juce::StringArray ("write 27 = 6") : juce::StringArray())
            << "only a change of page writes";
        EXPECT_TRUE (main->getAdapterButton()->isVisible());
        EXPECT_TRUE (main->getXBayButton()->isVisible());
        EXPECT_EQ (main->getRtaPanel (0)->getParentComponent(), nullptr);
        EXPECT_NE (main->getDevicePane (0)->getParentComponent(), nullptr);
    }
}

// Page 1 is the analyser and 2 the routing page. A saved 3, a missing entry and a text that is no
// number all lead to 2, and so does a saved 1 on board 3, which then gets no write to register 27.
TEST_F (WindowFixture, ASavedPageOfThreeShowsTheRoutingPageAndThePaneStateRoundTrips)
{
    struct Case
    {
        juce::var savedPage;
        int board, shownPage;
        const char* reportingWrite;
    };
    const Case cases[] = {
        { 3, 4, 2, "write 27 = 6" }, { 1, 4, 1, "write 27 = 10" }, { 1, 3, 2, nullptr }, { juce::var(), 4, 2, "write 27 = 6" }, { "analyser", 4, 2, "write 27 = 6" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("saved page " + c.savedPage.toString().toStdString() + ", board " + std::to_string (c.board));
        closeWindow();
        pendingLinks = std::make_unique<simlinks::SimulatedLinkFactory>();
        auto& simulatedDevice = makeDevice (identity (c.board, 6));
        pendingLinks->midiPorts = { &simulatedDevice };
        openWindow();
        ASSERT_EQ (main->currentPage, tavo::Page::none) << "nothing shown before the pane state is restored";

        juce::PropertySet saved;
        // A void value stands for settings that never held a page, so the key is left out
        // altogether.
        if (! c.savedPage.isVoid())
            saved.setValue ("CurrentPage", c.savedPage);
        saved.setValue ("ShowAdapter", false);
        saved.setValue ("ShowXBay", true);
        main->restorePaneState (saved);

        EXPECT_EQ ((int) main->currentPage, c.shownPage);
        EXPECT_EQ (heardStarting (simulatedDevice, "write 27 = "),
                   c.reportingWrite != nullptr ? juce::StringArray (c.reportingWrite) : juce::StringArray());
        EXPECT_FALSE (main->showAdapter);
        EXPECT_TRUE (main->showXBay);
        EXPECT_FALSE (main->getAdapterButton()->getToggleState());
        EXPECT_TRUE (main->getXBayButton()->getToggleState());

        juce::PropertySet written;
        main->savePaneState (written);
        EXPECT_EQ (written.getIntValue ("CurrentPage"), c.shownPage);
        // The fallback given is the opposite of what is expected, here and in the next line, so a
        // key that was never written fails the test.
        EXPECT_FALSE (written.getBoolValue ("ShowAdapter", true));
        EXPECT_TRUE (written.getBoolValue ("ShowXBay", false));
    }
}

TEST_F (WindowFixture, ChangingTabsShowsTheSamePageForTheOtherDevice)
{
    auto& first = makeDevice();
    auto& second = makeDevice();
    // Set before the window opens, so that both converters are there at its first scan and each
    // gets a tab.
    pendingLinks->midiPorts = { &first, &second };
    openWindow();
    main->setPage (tavo::Page::analyser);
    // The first converter has already been sent its analyser write by setPage(). Clearing both
    // records leaves only what the change of tab causes.
    first.getWireRecord().clear();
    second.getWireRecord().clear();

    auto& bar = main->getTabs()->getTabbedButtonBar();
    bar.setCurrentTabIndex (1);
    // The tab bar announces its change by an asynchronous message. Without delivering it here, the
    // checks would run before the main component has heard of the new tab.
    bar.dispatchPendingMessages();

    EXPECT_EQ (main->currentDevice, 1);
    EXPECT_EQ (main->currentPage, tavo::Page::analyser);
    EXPECT_EQ (heardStarting (second, "write 27 = "), juce::StringArray ("write 27 = 10"));
    EXPECT_TRUE (heardStarting (first, "write 27 = ").isEmpty());
    EXPECT_NE (main->getRtaPanel (1)->getParentComponent(), nullptr);
}

// A count is worth 0.512 us, so 1000 gives 512.0 us. At 48 kHz, index 1, that is 0.000512 * 48000
// = 24.576, shown as 24.6 samples. Numbers are padded to four characters, which is why 0.0 follows
// two spaces.
TEST (LatencyText, FollowsThePrintfFormatAndShowsNoSamplesForAnUnknownRate)
{
    struct Case
    {
        juce::uint32 count;
        int rateIndex;
        const char* text;
    };
    const Case cases[] = {
        { 1000, 1, "PCIe Latency: 512.0 us 24.6 Samples" },
        { 1000, 5, "PCIe Latency: 512.0 us 98.3 Samples" },
        { 1000, 6, "PCIe Latency: 512.0 us  0.0 Samples" },
        { 0, 0, "PCIe Latency:  0.0 us  0.0 Samples" },
        { 100000, 3, "PCIe Latency: 51200.0 us 4915.2 Samples" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MainComponent::latencyText (c.count, c.rateIndex), c.text) << c.count << " at rate index " << c.rateIndex;
}

TEST_F (WindowFixture, TheLatencyShowsOnlyForAThunderboltDeviceWithBothStatusBitsAndTheDisplayOn)
{
    makePcieDevice (0, 0x3114);
    openWindow();
    ASSERT_NE (device (0), nullptr);
    // The last argument is the latency count, and 1000 gives the 512.0 us expected in the cases.
    driver.setControl (0, 48, 249, 1000);
    // The rate index sits in bits 4 to 6 of the clock register. The mask 0x8F clears those three
    // and keeps the rest, so index 6 sets 0x60 there.
    const auto clockWithRate = [this] (int index) { return (juce::uint8) ((device (0)->GetRegister (REG_CLOCK) & 0x8F) | (index << 4)); };

    struct Case
    {
        bool display;
        juce::uint32 status;
        int rateIndex;
        const char* text; // nullptr: hidden
    };
    // Bits 19 and 20 are tried alone and together, and only together do they show the label. Bit
    // 0, set in the first case alone, makes no difference. An unknown rate still shows the time,
    // with 0.0 samples.
    const Case cases[] = {
        { true, (1u << 19) | (1u << 20) | 1, 1, "PCIe Latency: 512.0 us 24.6 Samples" },
        { true, 1u << 19, 1, nullptr },
        { true, 1u << 20, 1, nullptr },
        { true, (1u << 19) | (1u << 20), 6, "PCIe Latency: 512.0 us  0.0 Samples" },
        { false, (1u << 19) | (1u << 20), 1, nullptr },
    };

    auto& label = main->getLatencyLabel();
    // All cases run in one window, so a refresh must also hide and empty the label that an earlier
    // case has filled.
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("status " + juce::String::toHexString ((int) c.status).toStdString() + ", rate index " + std::to_string (c.rateIndex));
        main->showLatency = c.display;
        driver.setControl (0, 32, 14, c.status);
        device (0)->SetRegister (REG_CLOCK, clockWithRate (c.rateIndex));
        refreshNow();

        EXPECT_EQ (label.isVisible(), c.text != nullptr);
        EXPECT_EQ (label.getText(), c.text != nullptr ? c.text : "");
    }
}

TEST_F (WindowFixture, TheStatusImageShowsTheLinkThroughConnectDisconnectAndReconnect)
{
    app.validConnections = CMidiConnections::danteBit;
    openWindow();
    auto* status = main->getStatusButton();
    ASSERT_NE (status, nullptr);
    const auto expectStatus = [status] (const char* image, const char* tooltip)
    {
        // JUCE images compare equal only when they share the same pixel data, so this also
        // requires the button to use the very image that toolbarImage() returns.
        EXPECT_EQ (status->getNormalImage(), toolbarImage (image)) << image;
        EXPECT_EQ (status->getTooltip(), tooltip);
    };

    tick (3);
    refreshNow();
    // Before any converter has been seen, the image and tooltip name no connection. After a loss,
    // further down, they still name Dante.
    expectStatus ("ConnectionOFF.png", "Current Connection Status");

    // Connected: the device turns up at the next rescan.
    auto& simulatedDevice = makeDevice();
    links->dante = { &simulatedDevice };
    // 125 ticks of 16 ms are two seconds, the time from one rescan to the next.
    tick (125);
    ASSERT_NE (device (0), nullptr);
    refreshNow();
    expectStatus ("ConnectionDanteON.png", "Dante: Connected");

    // Disconnected: it falls silent and is dropped.
    tavo::sim::FaultOptions silent;
    silent.silent = true;
    simulatedDevice.setFaults (silent);
    // A silent converter is dropped after some failed attempts and not at once, so the loop allows
    // up to 250 ticks and stops as soon as the device is gone.
    for (int i = 0; i < 250 && device (0) != nullptr; ++i)
        tick();
    ASSERT_EQ (device (0), nullptr);
    refreshNow();
    expectStatus ("ConnectionDanteOFF.png", "Dante: Disconnected");

    // Reconnected.
    simulatedDevice.setFaults ({});
    // A little more than the 125 ticks between rescans, so one rescan is certain to fall within
    // the wait.
    for (int i = 0; i < 130 && device (0) == nullptr; ++i)
        tick();
    ASSERT_NE (device (0), nullptr);
    refreshNow();
    expectStatus ("ConnectionDanteON.png", "Dante: Connected");
}

// Item IDs are the rate index plus one, because JUCE uses 0 for nothing selected: index 3 is ID 4.
// An index without a rate must select nothing instead of leaving the last rate on show.
TEST_F (WindowFixture, TheRateSelectorShowsTheDeviceRateOrUnknown)
{
    pendingLinks->midiPorts = { &makeDevice() };
    openWindow();
    auto* rate = main->getRateSelector();
    ASSERT_NE (rate, nullptr);
    const auto setRate = [this] (int index)
    { device (0)->SetRegister (REG_CLOCK, (juce::uint8) ((device (0)->GetRegister (REG_CLOCK) & 0x8F) | (index << 4))); };

    setRate (3);
    refreshNow();
    EXPECT_EQ (rate->getSelectedId(), 4);
    EXPECT_EQ (rate->getText(), "96.0 kHz");

    setRate (6);
    refreshNow();
    EXPECT_EQ (rate->getSelectedId(), 0);
    EXPECT_EQ (rate->getText(), "") << "the box shows its \"(unknown)\" text";
    EXPECT_EQ (rate->getTextWhenNothingSelected(), "(unknown)");

    // Index 0 is a real rate with ID 1, and must not be taken for the unknown one when the
    // selector comes back from having no selection.
    setRate (0);
    refreshNow();
    EXPECT_EQ (rate->getText(), "44.1 kHz");
}

TEST_F (WindowFixture, RefreshesLessThanTwoMillisecondsApartAreDropped)
{
    pendingLinks->midiPorts = { &makeDevice() };
    openWindow();
    auto* rate = main->getRateSelector();
    ASSERT_NE (rate, nullptr);
    const auto setRate = [this] (int index)
    { device (0)->SetRegister (REG_CLOCK, (juce::uint8) ((device (0)->GetRegister (REG_CLOCK) & 0x8F) | (index << 4))); };

    // The simulated clock normally moves on with each reading. It is held still here so that the
    // gaps between refreshes are exactly those given to advance().
    clock.setStepPerReading (0);
    setRate (3);
    refreshNow();
    ASSERT_EQ (rate->getText(), "96.0 kHz");

    setRate (1);
    // refresh() is called directly, as refreshNow() moves the clock on first and its refresh would
    // be taken.
    main->refresh();
    EXPECT_EQ (rate->getText(), "96.0 kHz") << "no time passed";
    clock.advance (1);
    main->refresh();
    EXPECT_EQ (rate->getText(), "96.0 kHz") << "1 ms after the last one";
    // The clock now stands 3 ms after the last refresh that was taken, so this one goes through
    // and shows the rate set before the two that were dropped.
    clock.advance (2);
    main->refresh();
    EXPECT_EQ (rate->getText(), "48.0 kHz");
}

TEST_F (WindowFixture, TheRateSelectorOfAUsbCardDeviceRestsForJustOverTwoSecondsOnEitherPage)
{
    FakeUsbDriver usbDriver;
    // Installed before the window opens, so that the device finds the driver when it is set up.
    usbDriver.install (FakeUsbDriver::tavoDriver);
    auto& simulatedDevice = makeDevice (identity (4, 7, 50));
    pendingLinks->midiPorts = { &simulatedDevice };
    openWindow();
    ASSERT_NE (device (0), nullptr);
    ASSERT_NE (device (0)->GetUsbDriver(), nullptr);
    auto* rate = main->getRateSelector();

    for (auto page : { tavo::Page::routing, tavo::Page::analyser })
    {
        const bool analyser = page == tavo::Page::analyser;
        SCOPED_TRACE (analyser ? "analyser page" : "routing page");
        main->setPage (page);
        clock.setStepPerReading (0);
        // The notification is synchronous, so the choice has been handled by the next line. ID 6
        // is index 5 and ID 4 is index 3, 96 kHz. The analyser page comes last, hence the 96000
        // expected at the end.
        rate->setSelectedId (analyser ? 4 : 6, juce::sendNotificationSync);
        EXPECT_FALSE (rate->isEnabled());

        // 1997 ms and the 3 ms that refreshNow() adds make exactly 2000, at which the selector
        // must still rest.
        clock.advance (1997);
        refreshNow(); // 3 ms more
        EXPECT_FALSE (rate->isEnabled()) << "still resting at 2000 ms";
        clock.advance (2); // the least time after which a refresh is taken
        main->refresh();
        EXPECT_TRUE (rate->isEnabled()) << "back at 2002 ms";
        // Lets the clock run on by itself again, as opening the next page expects no frozen time.
        clock.setStepPerReading (1);
    }
    EXPECT_EQ (usbDriver.state().currentRate, 96000u) << "the rate went to the USB driver";
}

TEST_F (WindowFixture, TheRoutingKeysReachTheOutputsPanelOfTheCurrentPage)
{
    auto& simulatedDevice = makeDevice();
    pendingLinks->midiPorts = { &simulatedDevice };
    openWindow();
    juce::PropertySet none;
    // With nothing saved this shows the routing page, which a window just opened does not yet do.
    main->restorePaneState (none);
    refreshNow();
    auto* outputs = main->getDevicePane (0)->getOutputsPanel();
    ASSERT_NE (outputs, nullptr);
    // JUCE gives keyboard focus only to components on screen, so the check is left out where the
    // window is not showing.
    if (main->isShowing())
    {
        EXPECT_TRUE (outputs->hasKeyboardFocus (false)) << "focused on the first refresh";
    }

    simulatedDevice.getWireRecord().clear();
    EXPECT_TRUE (main->keyPressed (juce::KeyPress ('m')));
    // One key press writes the register twice, adding a bit each time: 1 sets bit 0, and 3 sets
    // bits 0 and 1.
    EXPECT_EQ (heardStarting (simulatedDevice, "write 544 = "), juce::StringArray ({ "write 544 = 1", "write 544 = 3" }));
    EXPECT_TRUE (main->keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_EQ (outputs->getSelectedPair(), 1);
    // A key the panel does not use must come back as not handled, so that others may still act on
    // it.
    EXPECT_FALSE (main->keyPressed (juce::KeyPress ('m', juce::ModifierKeys::ctrlModifier, 0))) << "not a routing key";
}

TEST_F (WindowFixture, TheFirstTickOfTheWindowsTimerLooksForDevicesAgain)
{
    openWindow();
    ASSERT_EQ (device (0), nullptr);

    // A converter that answers only once the window is up is found by the timer's first tick,
    // not two seconds later.
    auto& simulatedDevice = makeDevice();
    // Added through links, the factory already in use by the open window, where pendingLinks would
    // only matter for the next one.
    links->midiPorts = { &simulatedDevice };
    tavo::test::settle (200);
    EXPECT_NE (device (0), nullptr);
    // A tick count below rescanTicks proves that the regular rescan had not yet come round, so the
    // device was found by the earlier look.
    EXPECT_LT (window->getDeviceManager().getTickCount(), DeviceManager::rescanTicks);
}

// Neither converter accepts the new rate: one has a USB card but no driver library, the other an
// expansion card that holds the clock. The selector may show the choice for a while, but must
// return to the running rate, and only the USB card makes it rest meanwhile.
TEST_F (WindowFixture, ARateTheDeviceDoesNotTakeGivesWayInTheSelectorToTheRateItRunsAt)
{
    struct Case
    {
        const char* what;
        Identity identity;
        bool rests;
    };
    Identity cardFixesClock;
    cardFixesClock.xbayFixesClock = true;
    const Case cases[] = { { "USB card without the driver library", identity (4, 7, 50), true },
                           { "expansion card holding the clock", cardFixesClock, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        closeWindow();
        pendingLinks = std::make_unique<simlinks::SimulatedLinkFactory>();
        auto& simulatedDevice = makeDevice (c.identity);
        pendingLinks->midiPorts = { &simulatedDevice };
        openWindow().setVisible (true);
        auto* rate = main->getRateSelector();
        ASSERT_NE (rate, nullptr);
        refreshNow();
        const auto running = rate->getText();
        ASSERT_TRUE (running.endsWith ("kHz"));

        // The user steps to the next rate with the arrow key.
        tavo::test::pressKey (*rate, juce::KeyPress (juce::KeyPress::downKey));
        tavo::test::settle();
        EXPECT_NE (rate->getText(), running) << "the box shows the choice at first";
        EXPECT_EQ (rate->isEnabled(), ! c.rests);

        clock.setStepPerReading (0);
        clock.advance (2001);
        // With the 3 ms of refreshNow() the clock is 2004 ms past the choice, beyond the 2000 ms
        // rest. The second call is needed to show the rate once the selector is free again.
        refreshNow(); // ends the rest
        refreshNow();
        clock.setStepPerReading (1);
        EXPECT_TRUE (rate->isEnabled());
        EXPECT_EQ (rate->getText(), running) << "the device still runs at its rate";
        EXPECT_TRUE (heardStarting (simulatedDevice, "write 3 = ").isEmpty());
    }

    // Said once in a run, not at every scan.
    closeWindow(); // closes the program log
    LogCapture log;
    const auto usbNote = "No USB audio driver library: the sample rate of a converter with the USB card is read from the device";
    pendingLinks = std::make_unique<simlinks::SimulatedLinkFactory>();
    pendingLinks->midiPorts = { &makeDevice (identity (4, 7, 50)) };
    openWindow();
    // A second scan over the same converter, which would repeat the note if it were logged each
    // time.
    window->getDeviceManager().buildDeviceList();
    ASSERT_NE (device (0), nullptr);
    // The first and last positions are equal when the text occurs once, but also when it is
    // missing, as both are then -1. The next line rules that out.
    EXPECT_EQ (log.text().indexOf (usbNote), log.text().lastIndexOf (usbNote));
    EXPECT_TRUE (log.contains (usbNote));
}

TEST (OpenGLRenderer, OnlyRasterisersThatRunOnTheProcessorCountAsSoftware)
{
    struct Case
    {
        const char* renderer;
        bool software;
    };
    // Having LLVM in the name is not enough, since the AMD driver names it too and runs on a GPU.
    // A virtual renderer that passes work on to a real card does not count as software, and
    // neither does an empty name.
    const Case cases[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
        { "softpipe", true },
        { "Software Rasterizer", true },
        { "Mesa X11 swrast", true },
        { "GDI Generic", true },
        { "Microsoft Basic Render Driver", true },
        { "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false }, // LLVM, yet a GPU
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
        { "NVIDIA GeForce GTX 1080/PCIe/SSE2", false },
        { "virgl (NVIDIA GeForce RTX 3060)", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MainAppWindow::isSoftwareRenderer (c.renderer), c.software) << c.renderer;
}
