#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DevicePageOwner;

/** The "Rate:" selector (and the "Clock:" selector, which the default toolbar leaves out).
    A choice is written to the current device; refreshes set the selection without notifying. */
class ComboBoxToolbarItem : public juce::ToolbarItemComponent,
                            private juce::ComboBox::Listener
{
public:
    explicit ComboBoxToolbarItem (int id);
    ~ComboBoxToolbarItem() override;

    bool getToolbarItemSizes (int depth, bool isVertical, int& preferred, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>&) override {}

    juce::ComboBox& getComboBox() noexcept { return comboBox; }
    /** Shows or hides the label and the selector (the toolbar itself decides the item's own
        visibility): there is nothing to show while no device is there. */
    void setContentShown (bool shown);
    void setOwner (DevicePageOwner* newOwner) noexcept { owner = newOwner; }

private:
    void comboBoxChanged (juce::ComboBox* changed) override;

    juce::Label label;
    juce::ComboBox comboBox;
    DevicePageOwner* owner = nullptr;
};
