#pragma once

// Header-only: for test executables that link the routing and metering pages and the
// in-process simulator.

#include "support/SimulatedDevices.h"
#include "ui/DevicePageOwner.h"
#include "ui/metering/MetersRTA.h"
#include "ui/routing/MonitorSource.h"

#include <gtest/gtest.h>

#include <array>

namespace tavo::test
{
/** The device pages of simulated converters, owned as the main component owns them, with no
    main window: add devices, then open a routing or analyser page on one and drive it with
    ticks and refreshes. The pane flags are plain members a test may set. */
class PageFixture : public ::testing::Test, public SimulatedDevices, public DevicePageOwner
{
protected:
    ~PageFixture() override
    {
        for (auto& p : routingPages)
            p.reset();
        for (auto& p : analyserPages)
            p.reset();
    }

    /** The routing page of device i, built on first use (after its device was added). */
    MonitorSource& routingPage (int i = 0)
    {
        auto& page = routingPages[(size_t) i];
        if (page == nullptr)
            page = std::make_unique<MonitorSource> (*this, i);
        return *page;
    }

    /** The analyser page of device i, built on first use. */
    MetersRTA& analyserPage (int i = 0)
    {
        auto& page = analyserPages[(size_t) i];
        if (page == nullptr)
            page = std::make_unique<MetersRTA> (*this, i);
        return *page;
    }

    /** What the main component does on each refresh: every open page mirrors its device. */
    void refreshPages()
    {
        for (auto& p : routingPages)
            if (p != nullptr)
                p->refresh();
        for (auto& p : analyserPages)
            if (p != nullptr)
                p->timerCallback();
    }

    /** Lets queued messages (a button's click) be delivered. */
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    // DevicePageOwner
    CMidiDevice* getDeviceAt (int index) override { return device (index); }
    CMidiDevice* getCurrentDevice() override { return device (currentDevice); }
    void setPage (tavo::Page page) override { currentPage = page; }
    bool isAdapterShown() const override { return showAdapter; }
    void setAdapterShown (bool shown) override { showAdapter = shown; }
    bool isXBayShown() const override { return showXBay; }
    void setXBayShown (bool shown) override { showXBay = shown; }
    void layoutDevicePages() override
    {
        for (auto& p : routingPages)
            if (p != nullptr)
                p->layout();
    }
    void holdRateSelector (juce::ComboBox& selector, juce::uint32 now) override { routingPage (currentDevice).holdRateSelector (selector, now); }

    int currentDevice = 0;
    tavo::Page currentPage = tavo::Page::routing;
    bool showAdapter = true;
    bool showXBay = false;

private:
    static constexpr int maxPages = 8;
    std::array<std::unique_ptr<MonitorSource>, maxPages> routingPages;
    std::array<std::unique_ptr<MetersRTA>, maxPages> analyserPages;
};
} // namespace tavo::test
