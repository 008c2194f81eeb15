#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Builds the items of the main toolbar: menu button, rate selector, page and panel buttons and
    the connection status image. */
class VarkToolbarItemFactory : public juce::ToolbarItemFactory
{
public:
    /** The menu button triggers the "Main Menu" command of this command manager (may be null). */
    explicit VarkToolbarItemFactory (juce::ApplicationCommandManager* commands = nullptr) : commandManager (commands) {}

    void getAllToolbarItemIds (juce::Array<int>& ids) override;
    void getDefaultItemSet (juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem (int itemId) override;

private:
    juce::ApplicationCommandManager* commandManager;
};
