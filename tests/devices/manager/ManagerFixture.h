/*
 * Lets the device manager run whole scans and service loops in memory, without hardware or real
 * waiting. A test makes devices, puts pointers to them into the links, sets the host's mask and
 * calls buildDeviceList or tick. The manager talks to its window through FakeHost, whose public
 * fields the test sets beforehand and checks afterwards.
 */
#pragma once

#include "devices/manager/DeviceManager.h"
#include "devices/protocol/CMidiDevice.h"
#include "platform/MillisecondClock.h"
#include "support/SimulatedLinks.h"

#include <gtest/gtest.h>

#include <map>

/** The window's side of the device manager, recorded. */
class FakeHost : public DeviceManagerHost
{
public:
    juce::uint8 mask = 14;
    juce::String address;
    /* -1 means that no count has been reported yet; a uint8 count cannot produce it. */
    int numConnections = -1;
    std::map<int, ConnectionRecord> records;
    bool analyserPage = false, minimised = false;
    int refreshes = 0;

    juce::uint8 getValidConnections() override { return mask; }
    void setValidConnections (juce::uint8 newMask) override { mask = newMask; }
    juce::String getTcpipAddress() override { return address; }
    void setNumConnections (juce::uint8 count) override { numConnections = count; }
    void setConnectionRecord (int slot, const ConnectionRecord& record) override { records[slot] = record; }
    bool isShowingAnalyserPage() override { return analyserPage; }
    bool isMinimised() override { return minimised; }
    void refreshMainComponent() override { ++refreshes; }
};

/** A device manager with simulated devices behind in-memory links and a manual clock that
    steps on every reading, so the waits of a scan end at once. */
class ManagerFixture : public ::testing::Test
{
protected:
    using Identity = tavo::sim::IdentityOptions;

    ~ManagerFixture() override { manager.reset(); }

    tavo::sim::SimulatedDevice& makeDevice (const Identity& identity = {})
    {
        tavo::sim::SimulatedDevice::Options options;
        options.identity = identity;
        /* The fixture owns the devices until the test ends. When the vector grows it moves the
           unique_ptrs, not the devices, so returned references and the pointers in the links stay
           valid. */
        simulated.push_back (std::make_unique<tavo::sim::SimulatedDevice> (options));
        return *simulated.back();
    }

    static Identity identity (int model, int board, int firmwareMajor, int xbayKind = 0)
    {
        Identity id;
        id.model = model;
        id.boardRevision = board;
        id.firmwareMajor = firmwareMajor;
        id.xbayKind = xbayKind;
        return id;
    }

    /** n timer ticks, 16 ms apart, the devices' time moving with them. */
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            /* The clock moves and the links are pumped before the manager's tick, so the tick
               works with the new time and with what the pumping brought in. */
            clock.advance (16);
            links.pump();
            manager->timerTick();
        }
    }

    const std::vector<CMidiDevice*>& active() const { return manager->getActiveDevices(); }

    tavo::ManualClock clock { 100000, 1 };
    tavo::ScopedMillisecondClock installedClock { clock };
    std::vector<std::unique_ptr<tavo::sim::SimulatedDevice>> simulated;
    simlinks::SimulatedLinkFactory links;
    FakeHost host;
    /* Built from links and host, so it is declared after them. The destructor resets it first,
       while the devices, links and clock still exist. */
    std::unique_ptr<DeviceManager> manager = std::make_unique<DeviceManager> (links, host);
};
