/*
 * Shows the connection state as a small picture on the toolbar, starting with the "off" image;
 * other code reaches the button through getImageButton() to change it.
 */
#include "ui/toolbar/DrawableImageToolbarItem.h"

#include "ui/toolbar/ToolbarImages.h"
#include "ui/toolbar/ToolbarItemIds.h"

DrawableImageToolbarItem::DrawableImageToolbarItem (int id)
    : juce::ToolbarItemComponent (id, {}, false)
{
    if (id != ConnectionStatusItem)
        return;

    imageButton = std::make_unique<juce::ImageButton> (juce::String());
    addAndMakeVisible (*imageButton);
    setButtonImage (*imageButton, toolbarImage ("ConnectionOFF.png"));
    imageButton->setBounds (0, 3, 24, 24);
    imageButton->setTooltip ("Current Connection Status");
}

bool DrawableImageToolbarItem::getToolbarItemSizes (int, bool isVertical, int& preferred, int& minSize, int& maxSize)
{
    if (isVertical)
        return false;
    // The width comes from the bounds set in the constructor; 24 stands in when another id left
    // the button null.
    preferred = minSize = maxSize = imageButton != nullptr ? imageButton->getWidth() : 24;
    return true;
}
