#include "window/TooltipsOnMouse.h"

#include <algorithm>

TooltipsOnMouse::TooltipsOnMouse (juce::uint32 keep) : keepMs (keep)
{
    ticks = tavo::TickClock::subscribe (16, [this] { tick(); });
}

TooltipsOnMouse::~TooltipsOnMouse()
{
    ticks.reset();
    for (auto& window : watched)
        if (window != nullptr)
            window->removeMouseListener (this);
}

void TooltipsOnMouse::mouseMove (const juce::MouseEvent& e)
{
    // The toolkit repeats the last move whenever a window or a component appears or moves
    // under a mouse at rest: only a move to somewhere else is the mouse being used.
    const auto position = e.getScreenPosition();
    if (position != lastPosition)
    {
        lastPosition = position;
        used();
    }
}

void TooltipsOnMouse::used()
{
    lastUse = juce::Time::getMillisecondCounter();
    if (tooltips == nullptr)
        tooltips = std::make_unique<juce::TooltipWindow>();
}

void TooltipsOnMouse::tick()
{
    // Every window of the program, the ones opened since the last tick too. A window's own
    // listener list hears what happens anywhere inside it.
    watched.erase (std::remove_if (watched.begin(), watched.end(), [] (const auto& w) { return w == nullptr; }),
                   watched.end());
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
        {
            auto& window = peer->getComponent();
            if (tooltips != nullptr && &window == tooltips.get())
                continue;
            if (std::none_of (watched.begin(), watched.end(), [&] (const auto& w) { return w == &window; }))
            {
                window.addMouseListener (this, true);
                watched.emplace_back (&window);
            }
        }

    if (tooltips != nullptr && juce::Time::getMillisecondCounter() - lastUse > keepMs)
        tooltips.reset();
}
