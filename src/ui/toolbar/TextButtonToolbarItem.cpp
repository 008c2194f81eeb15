/*
 * Builds the toolbar's text buttons from a table and turns clicks into calls on the owner. The
 * constructor looks up its row by item id and stores that id as the button's focus order, which
 * buttonClicked() then switches on. Page buttons ask the owner for a page, while panel buttons
 * flip a flag, lay the pages out again and update their own state.
 */
#include "ui/toolbar/TextButtonToolbarItem.h"

#include "ui/DevicePageOwner.h"
#include "ui/toolbar/ToolbarItemIds.h"

namespace
{
struct ButtonText
{
    int id;
    const char* text;
    const char* tooltip;
    // Lit state at creation, set without notifying anyone, so it has to match what the owner shows
    // at the start.
    bool initiallyOn;
};

const ButtonText buttonTexts[] = {
    { RoutingItem, "Routing", "Show/Hide Tavo Routing Panel", true },
    { AnalogVUItem, "Analog VU", "Show/Hide Analog VU Panel", false },
    { RTAItem, "RTA", "Show/Hide RTA Meter Panel", false },
    { AdapterItem, "Adapter", "Show/Hide Adapter Panel", true },
    { XBayItem, "XBay", "Show/Hide XBay Lines", false },
};
} // namespace

TextButtonToolbarItem::TextButtonToolbarItem (int id)
    : juce::ToolbarItemComponent (id, {}, false)
{
    const auto* entry = std::find_if (std::begin (buttonTexts), std::end (buttonTexts),
                                      [id] (const ButtonText& b) { return b.id == id; });
    // An id without a row leaves the button null, which the destructor and callers of getButton()
    // have to allow for.
    if (entry == std::end (buttonTexts))
        return;

    button = std::make_unique<juce::TextButton> (entry->text, entry->tooltip);
    addAndMakeVisible (*button);
    button->setToggleState (entry->initiallyOn, juce::dontSendNotification);
    button->setExplicitFocusOrder (id);
    button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff555555));
    button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff5f5f5));
    button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00ff00));
    button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
    button->addListener (this);
    button->setBounds (5, 5, 65, 22);
}

TextButtonToolbarItem::~TextButtonToolbarItem()
{
    if (button != nullptr)
        button->removeListener (this);
}

bool TextButtonToolbarItem::getToolbarItemSizes (int, bool isVertical, int& preferred, int& minSize, int& maxSize)
{
    if (isVertical)
        return false;
    // The 65 wide button plus a margin of 5 on either side.
    preferred = minSize = maxSize = 75;
    return true;
}

void TextButtonToolbarItem::buttonClicked (juce::Button* clicked)
{
    // Clicking does not toggle a JUCE button by default, so this is still the state before the
    // click.
    const bool wasOn = clicked->getToggleState();
    if (owner == nullptr)
        return;

    switch (clicked->getExplicitFocusOrder())
    {
        // A lit page button ignores clicks, so a page cannot be switched off, only replaced by
        // another.
        case RoutingItem:
            if (! wasOn)
                owner->setPage (tavo::Page::routing);
            break;
        case RTAItem:
            if (! wasOn)
                owner->setPage (tavo::Page::analyser);
            break;
        case AdapterItem:
            // The new flag goes to the owner before the layout call, so that the layout can take
            // it into account.
            owner->setAdapterShown (! wasOn);
            owner->layoutDevicePages();
            clicked->setToggleState (! wasOn, juce::dontSendNotification);
            break;
        case XBayItem:
            owner->setXBayShown (! wasOn);
            owner->layoutDevicePages();
            clicked->setToggleState (! wasOn, juce::dontSendNotification);
            break;
        default:
            break;
    }
}
