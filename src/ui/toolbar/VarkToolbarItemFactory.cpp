/*
 * Decides which items the main toolbar offers, which it starts with and which class implements
 * each one. JUCE asks for the id lists and then calls createItem() for an id, taking ownership of
 * the component returned.
 */
#include "ui/toolbar/VarkToolbarItemFactory.h"

#include "ui/toolbar/ComboBoxToolbarItem.h"
#include "ui/toolbar/DrawableImageToolbarItem.h"
#include "ui/toolbar/TextButtonToolbarItem.h"
#include "ui/toolbar/ToolbarItemIds.h"
#include "ui/toolbar/ToolbarImages.h"

// The order is the device's rate index, as the selector passes the position to SetSampleRate().
// The extern declaration in the included header gives this const array external linkage.
const char* const sampleRateNames[6] = { "44.1 kHz", "48.0 kHz", "88.2 kHz", "96.0 kHz", "176.4 kHz", "192.0 kHz" };

namespace
{
constexpr juce::CommandID mainMenuCommand = 0x200000;
}

void VarkToolbarItemFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    for (int id : std::initializer_list<int> { (int) MenuItem, RateItem, RoutingItem, RTAItem, AdapterItem, XBayItem, ConnectionStatusItem,
                    separatorBarId, spacerId, flexibleSpacerId })
        ids.add (id);
}

void VarkToolbarItemFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    // The flexible spacer takes up the spare width and so pushes the connection image to the right
    // end.
    for (int id : std::initializer_list<int> { separatorBarId, (int) MenuItem, separatorBarId, RateItem, separatorBarId, RoutingItem, RTAItem,
                    separatorBarId, AdapterItem, XBayItem, separatorBarId, flexibleSpacerId, spacerId,
                    (int) ConnectionStatusItem, separatorBarId })
        ids.add (id);
}

juce::ToolbarItemComponent* VarkToolbarItemFactory::createItem (int itemId)
{
    switch (itemId)
    {
        case MenuItem:
        {
            auto image = std::make_unique<juce::DrawableImage> (toolbarImage ("ButtonRoundMenu.png"));
            auto* button = new juce::ToolbarButton (MenuItem, "Menu", std::move (image), nullptr);
            // Without a command manager the button still appears but triggers nothing. The last
            // argument lets JUCE build the tooltip from the command.
            if (commandManager != nullptr)
                button->setCommandToTrigger (commandManager, mainMenuCommand, true);
            return button;
        }
        case RateItem:
        case ClockItem:
            return new ComboBoxToolbarItem (itemId);
        case RoutingItem:
        case AnalogVUItem:
        case RTAItem:
        case AdapterItem:
        case XBayItem:
            return new TextButtonToolbarItem (itemId);
        case ConnectionStatusItem:
            return new DrawableImageToolbarItem (itemId);
        // Separators and spacers do not get here, because JUCE's toolbar creates those itself.
        default:
            return nullptr;
    }
}
