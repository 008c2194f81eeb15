/*
 * A toolbar item that owns one image button and leaves its own painting empty, so the child button
 * does the drawing.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The connection status image at the right end of the toolbar. */
class DrawableImageToolbarItem : public juce::ToolbarItemComponent
{
public:
    explicit DrawableImageToolbarItem (int id);

    bool getToolbarItemSizes (int depth, bool isVertical, int& preferred, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>&) override {}

    /* Null unless the item was built with ConnectionStatusItem; the item keeps ownership. */
    juce::ImageButton* getImageButton() const noexcept { return imageButton.get(); }

private:
    std::unique_ptr<juce::ImageButton> imageButton;
};
