#pragma once

#include "devices/links/pcie/CMidiHal.h"
#include "devices/protocol/CMidiDevice.h"
#include "platform/MillisecondClock.h"
#include "platform/Notifier.h"
#include "simulator/XkMixerCardChannel.h"
#include "support/FakeApplicationState.h"
#include "support/SimulatedLinks.h"
#include "update/UpdateChecker.h"
#include "window/MainAppWindow.h"
#include "window/MainComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>

/** The main window on a fake application state (no message loop), its links leading to simulated
    converters: MIDI-port, Dante and TCP/IP links in memory, and a PCIe/Thunderbolt link on a
    virtual mixer driver whose cards carry simulated converters. */
class WindowFixture : public ::testing::Test
{
protected:
    using Identity = tavo::sim::IdentityOptions;

    WindowFixture()
    {
        app.validConnections = CMidiConnections::midiPortsBit;
        // Each test's converters are new to the program: no values kept by an earlier test.
        stateHome.createDirectory();
        ::setenv ("XDG_STATE_HOME", stateHome.getFullPathName().toRawUTF8(), 1);
    }

    ~WindowFixture() override
    {
        closeWindow();
        stateHome.deleteRecursively();
    }

    /** The file where the program keeps the last known values of the converter with this serial. */
    juce::File knownValuesFile (uint32_t serial) const { return stateHome.getChildFile ("Vark/TavoValues-" + juce::String (serial) + ".xml"); }

    static Identity identity (int board, int firmwareMajor, int xbayKind = 0)
    {
        Identity id;
        id.boardRevision = board;
        id.firmwareMajor = firmwareMajor;
        id.xbayKind = xbayKind;
        return id;
    }

    tavo::sim::SimulatedDevice& makeDevice (const Identity& id = {})
    {
        tavo::sim::SimulatedDevice::Options options;
        options.identity = id;
        simulated.push_back (std::make_unique<tavo::sim::SimulatedDevice> (options));
        return *simulated.back();
    }

    /** Puts a converter behind card `card` of the virtual driver, of the given card kind. */
    tavo::sim::SimulatedDevice& makePcieDevice (int card, juce::uint16 kind, const Identity& id = {})
    {
        auto& device = makeDevice (id);
        driver.addCard (card, kind);
        driver.setMidiChannel (card, std::make_shared<tavo::sim::XkMixerCardChannel> (device));
        pendingLinks->makePcie = [this] (const std::vector<uint16_t>& ids) { return std::make_unique<CMidiHal> (ids, driver); };
        app.validConnections |= CMidiConnections::pcieBit;
        return device;
    }

    /** Builds the window as the application does (a previous one is closed first); the links
        come from pendingLinks. */
    MainAppWindow& openWindow()
    {
        closeWindow();
        links = pendingLinks.get();
        ownedWindow = std::make_unique<MainAppWindow> (app, "Tavo Remote", std::move (pendingLinks));
        window = ownedWindow.get();
        main = window->getMainComponent();
        // Whatever server the build names, window tests reach none unless a test gives its own.
        main->getUpdateChecker().configure ({}, { main->getUpdateChecker().getPaths() });
        for (auto& d : simulated)
            d->getWireRecord().clear();
        return *window;
    }

    void closeWindow()
    {
        main = nullptr;
        window = nullptr;
        ownedWindow.reset();
    }

    /** n ticks of the window's 16 ms timer, the devices' time moving with them. */
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            clock.advance (16);
            links->pump();
            window->timerCallback();
        }
    }

    /** A refresh of the main component; refreshes closer than 2 ms together are dropped. */
    void refreshNow()
    {
        clock.advance (3);
        main->refresh();
    }

    CMidiDevice* device (int i) const { return window->getDeviceManager().getActiveDevice (i); }

    const juce::File stateHome = juce::File::createTempFile ("state");
    tavo::RecordingNotifier boxes;
    tavo::ScopedNotifier scopedBoxes { boxes };
    tavo::ManualClock clock { 100000, 1 };
    tavo::ScopedMillisecondClock installedClock { clock };
    std::vector<std::unique_ptr<tavo::sim::SimulatedDevice>> simulated;
    tavo::VirtualXkMixer driver; // its cards' channels use the simulated devices
    std::unique_ptr<simlinks::SimulatedLinkFactory> pendingLinks = std::make_unique<simlinks::SimulatedLinkFactory>();
    simlinks::SimulatedLinkFactory* links = nullptr;
    FakeApplicationState app;
    std::unique_ptr<MainAppWindow> ownedWindow;
    MainAppWindow* window = nullptr;
    MainComponent* main = nullptr;
};
