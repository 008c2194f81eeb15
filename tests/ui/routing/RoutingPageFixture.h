#pragma once

#include "support/PageFixture.h"
#include "ui/routing/MonitorSourceInputs.h"
#include "ui/routing/MonitorSourceOutputs.h"

/** One routing page over a simulated converter, the page fixture's, with the gestures the
    routing tests need: drags through the slider's mouse handlers, clicks through the button,
    keys through the panel, with modifier keys and mouse buttons held as the peer would report. */
class RoutingPage : public tavo::test::PageFixture
{
protected:
    ~RoutingPage() override { juce::ModifierKeys::currentModifiers = {}; }

    /** Adds a converter of the identity and shows its routing page (a page of its own per call). */
    void open (const Identity& identity = {})
    {
        addDevice (identity);
        current = (int) devices().size() - 1;
        page = &routingPage (current);
        refresh();
        heard();
    }

    /** The converter reports a register value; what the host sent to store it is forgotten. */
    void deviceSets (int address, int value)
    {
        set (address, value, current);
        heard();
    }

    void refresh() { page->refresh(); }

    MonitorSourceInputs& inputs() { return page->getInputsPanel(); }
    MonitorSourceOutputs& outputs() { return *page->getOutputsPanel(); }

    /** What the converter heard since the last look, without the long-form marks; forgets it. */
    juce::StringArray heard()
    {
        auto lines = simulated (current).getWireRecord().summaries();
        for (auto& line : lines)
            line = line.upToFirstOccurrenceOf (" (long)", false, false);
        simulated (current).getWireRecord().clear();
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
        const auto end = start + juce::Point<float> (dx, dy);
        slider.mouseDown (event (slider, start, start, held, false));
        slider.mouseDrag (event (slider, end, start, held, true));
        slider.mouseUp (event (slider, end, start, held, true));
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

    MonitorSource* page = nullptr;
    int current = 0;
};
