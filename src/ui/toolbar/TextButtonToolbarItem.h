#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DevicePageOwner;

/** The page buttons "Routing" and "RTA" and the panel toggles "Adapter" and "XBay" (and the
    unused "Analog VU"). The buttons do not toggle themselves: the owner's page switch and the
    panel flags drive their states. */
class TextButtonToolbarItem : public juce::ToolbarItemComponent,
                              private juce::Button::Listener
{
public:
    explicit TextButtonToolbarItem (int id);
    ~TextButtonToolbarItem() override;

    bool getToolbarItemSizes (int depth, bool isVertical, int& preferred, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>&) override {}

    juce::TextButton* getButton() const noexcept { return button.get(); }
    void setOwner (DevicePageOwner* newOwner) noexcept { owner = newOwner; }

private:
    void buttonClicked (juce::Button* clicked) override;

    std::unique_ptr<juce::TextButton> button;
    DevicePageOwner* owner = nullptr;
};
