#pragma once

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/InMemoryLink.h"
#include "platform/MillisecondClock.h"
#include "platform/Notifier.h"
#include "simulator/InProcessTransport.h"
#include "ui/DevicePageOwner.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/MonitorSourceInputs.h"
#include "ui/routing/MonitorSourceOutputs.h"

#include <gtest/gtest.h>

/** A routing page over one simulated converter, without the main window: the fixture is the
    page's owner (device list, adapter and XBay flags). Gestures go through the controls: drags
    through the slider's mouse handlers, clicks through the button, keys through the panel. */
class RoutingPage : public ::testing::Test, public DevicePageOwner
{
protected:
    using Identity = tavo::sim::IdentityOptions;

    ~RoutingPage() override
    {
        juce::ModifierKeys::currentModifiers = {};
        page.reset();
        device.reset();
        transport.reset();
    }

    /** Opens a device of the identity, lets registers be set before it is read, builds the page. */
    void open (const Identity& identity = {}, std::function<void (tavo::sim::SimulatedDevice&)> setUp = {})
    {
        page.reset();
        device.reset();
        transport.reset();
        tavo::sim::SimulatedDevice::Options options;
        options.identity = identity;
        simulated = std::make_unique<tavo::sim::SimulatedDevice> (options);
        if (setUp)
            setUp (*simulated);
        transport = std::make_unique<tavo::sim::InProcessTransport> (link, *simulated);
        device = std::make_unique<CMidiDevice>();
        clock.setStepPerReading (1);
        ASSERT_TRUE (device->Open (&link, 0));
        clock.setStepPerReading (0);
        page = std::make_unique<MonitorSource> (*this, 0);
        refresh();
        simulated->getWireRecord().clear();
    }

    /** The device changes a register on its own; the host reads it back. */
    void deviceSets (int address, juce::uint8 value)
    {
        simulated->setRegister (address, value);
        clock.setStepPerReading (1);
        device->WaitForResponse ((uint16_t) address, (uint16_t) address);
        clock.setStepPerReading (0);
        simulated->getWireRecord().clear();
    }

    void refresh() { page->refresh(); }

    MonitorSourceInputs& inputs() { return page->getInputsPanel(); }
    MonitorSourceOutputs& outputs() { return *page->getOutputsPanel(); }

    /** What the device heard since the last look, as "write A = V" lines; forgets it. */
    juce::StringArray heard()
    {
        auto lines = simulated->getWireRecord().summaries();
        for (auto& line : lines)
            line = line.upToFirstOccurrenceOf (" (long)", false, false);
        simulated->getWireRecord().clear();
        return lines;
    }

    static juce::StringArray lines (const std::vector<juce::String>& items)
    {
        juce::StringArray a;
        for (const auto& item : items)
            a.add (item);
        return a;
    }

    static juce::String write (int address, int value) { return "write " + juce::String (address) + " = " + juce::String (value); }

    /** A mouse drag on a slider by (dx, dy) pixels with the keys and buttons given held. */
    static void drag (juce::Slider& slider, float dx, float dy, juce::ModifierKeys held = juce::ModifierKeys::leftButtonModifier)
    {
        if (! held.isAnyMouseButtonDown())
            held = held.withFlags (juce::ModifierKeys::leftButtonModifier);
        juce::ModifierKeys::currentModifiers = held;
        const auto start = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (event (slider, start, start, held, false));
        slider.mouseDrag (event (slider, start + juce::Point<float> (dx, dy), start, held, true));
        slider.mouseUp (event (slider, start + juce::Point<float> (dx, dy), start, held, true));
        juce::ModifierKeys::currentModifiers = {};
    }

    /** A click on a button with the keys given held. */
    static void click (juce::Button& button, juce::ModifierKeys held = {})
    {
        juce::ModifierKeys::currentModifiers = held;
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        juce::ModifierKeys::currentModifiers = {};
    }

    static juce::MouseEvent event (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, juce::ModifierKeys mods, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, downAt, now, 1, dragged };
    }

    // DevicePageOwner
    CMidiDevice* getDeviceAt (int index) override { return index == 0 && present ? device.get() : nullptr; }
    CMidiDevice* getCurrentDevice() override { return getDeviceAt (0); }
    void setPage (int) override {}
    bool isAdapterShown() const override { return adapterShown; }
    void setAdapterShown (bool shown) override { adapterShown = shown; }
    bool isXBayShown() const override { return xbayShown; }
    void setXBayShown (bool shown) override { xbayShown = shown; }
    void layoutDevicePages() override { page->layout(); }
    void holdRateSelector (juce::ComboBox&, juce::uint32) override {}

    tavo::RecordingNotifier boxes;
    tavo::ScopedNotifier scopedBoxes { boxes };
    tavo::ManualClock clock { 50000, 0 };
    tavo::ScopedMillisecondClock installedClock { clock };
    InMemoryLink link { 1, CMidiInterface::interfaceMidi };
    std::unique_ptr<tavo::sim::SimulatedDevice> simulated;
    std::unique_ptr<tavo::sim::InProcessTransport> transport;
    std::unique_ptr<CMidiDevice> device;
    std::unique_ptr<MonitorSource> page;
    bool adapterShown = true, xbayShown = false, present = true;
};
