#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SceneCommands;

/** The quick slots on the toolbar: a button per slot (a click recalls it, Shift-click stores
    the converter's state there, as Ctrl+N and Ctrl+Shift+N do), the slot last recalled on the
    converter shown lit, and "modified" beside it once anything changed since. */
class SceneSlotRow : public juce::Component
{
public:
    SceneSlotRow (SceneCommands& scenes, juce::ApplicationCommandManager& commands);

    /** Shows the slot and its mark as the scene commands have them. */
    void update();

    juce::TextButton& getButton (int slot) { return *buttons[slot - 1]; }
    juce::Label& getModifiedLabel() noexcept { return modified; }

    void resized() override;

private:
    SceneCommands& scenes;
    juce::ApplicationCommandManager& commands;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::Label modified;
};
