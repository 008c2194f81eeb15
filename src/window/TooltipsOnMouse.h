#pragma once

#include "platform/TickClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The tooltips of every window of the program, shown while the mouse is used. The toolkit's
    tooltip window asks where the mouse is ten times a second, and eight times a second whether a
    tip is due, for as long as it exists: so it is made when the mouse moves in one of the
    program's windows and let go once the mouse has been left alone for a while, which also takes
    a tip away after it has been read, as tips usually go. */
class TooltipsOnMouse : private juce::MouseListener
{
public:
    /** keepMs: how long after the mouse's last move the tooltip window is let go. */
    explicit TooltipsOnMouse (juce::uint32 keepMs = 5000);
    ~TooltipsOnMouse() override;

    /** The tooltip window while it exists, or nullptr. */
    juce::TooltipWindow* getWindow() const noexcept { return tooltips.get(); }

private:
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override { used(); }
    void mouseDrag (const juce::MouseEvent&) override { used(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { used(); }

    void used();
    void tick();

    const juce::uint32 keepMs;
    std::unique_ptr<juce::TooltipWindow> tooltips;
    juce::uint32 lastUse = 0;
    juce::Point<int> lastPosition;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    std::unique_ptr<tavo::TickClock::Subscription> ticks;
};
