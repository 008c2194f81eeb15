/*
 * Sets up the History window around a panel that is its own member, sized by that panel and
 * centred on the given component.
 */
#include "window/HistoryWindow.h"

HistoryWindow::HistoryWindow (std::function<tavo::UndoHistory*()> historyOf, juce::Component& centreAround)
    : juce::DialogWindow ("History", juce::Colour (0xFF3F3F3F), true, true)
    , panel (std::move (historyOf))
{
    setUsingNativeTitleBar (false);
    // Not owned, because the panel is a member and must not be deleted by the window. The true
    // fits the window to the panel, so this comes before centring, which uses the resulting size.
    setContentNonOwned (&panel, true);
    setResizable (true, false);
    setResizeLimits (360, 200, 1600, 1200);
    centreAroundComponent (&centreAround, getWidth(), getHeight());
}
