#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The tabs of the device pages, one per converter; a right click on a tab asks for its menu. */
class ConverterTabs : public juce::TabbedComponent
{
public:
    explicit ConverterTabs (std::function<void (int tabIndex)> onTabMenu)
        : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop), showTabMenu (std::move (onTabMenu))
    {
    }

    void popupMenuClickOnTab (int tabIndex, const juce::String&) override
    {
        if (showTabMenu)
            showTabMenu (tabIndex);
    }

private:
    std::function<void (int)> showTabMenu;
};
