/*
 * Checks the toolbar without a device: which items the factory builds, in what order and with what
 * texts, and what a click asks of the owner. A recording owner takes the place of the main
 * component and notes page switches, flag changes and layout requests. It does not act on a page
 * switch, so the tests can tell what a button does itself from what it leaves to the owner. Clicks
 * arrive through the message loop, which click() runs before the results are checked.
 */
#include "ui/DevicePageOwner.h"
#include "ui/toolbar/ComboBoxToolbarItem.h"
#include "ui/toolbar/DrawableImageToolbarItem.h"
#include "ui/toolbar/TextButtonToolbarItem.h"
#include "ui/toolbar/ToolbarImages.h"
#include "ui/toolbar/ToolbarItemIds.h"
#include "ui/toolbar/VarkToolbarItemFactory.h"

#include <gtest/gtest.h>

namespace
{
/** Records what the toolbar items ask of the main component. */
struct RecordingOwner : public DevicePageOwner
{
    // The pages asked for, in order; a request made twice would show as two entries.
    std::vector<tavo::Page> pages;
    bool adapter = true, xbay = false;
    int layouts = 0;

    CMidiDevice* getDeviceAt (int) override { return nullptr; }
    CMidiDevice* getCurrentDevice() override { return nullptr; }
    void setPage (tavo::Page page) override { pages.push_back (page); }
    bool isAdapterShown() const override { return adapter; }
    void setAdapterShown (bool shown) override { adapter = shown; }
    bool isXBayShown() const override { return xbay; }
    void setXBayShown (bool shown) override { xbay = shown; }
    void layoutDevicePages() override { ++layouts; }
    void holdRateSelector (juce::ComboBox&, juce::uint32) override {}
};

void click (juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1); // the click is delivered asynchronously
}
} // namespace

TEST (Toolbar, AFreshToolbarShowsTheDefaultItemsLeftToRight)
{
    VarkToolbarItemFactory factory;
    juce::Array<int> all;
    factory.getAllToolbarItemIds (all);
    // The negative ids are JUCE's own: -1 is a separator bar, -2 a spacer and -3 a flexible
    // spacer. The positive ones are this factory's items.
    EXPECT_EQ (all, juce::Array<int> ({ 1, 6, 8, 10, 11, 12, 13, -1, -2, -3 }));

    juce::Toolbar toolbar;
    toolbar.addDefaultItems (factory);
    juce::Array<int> shown;
    for (int i = 0; i < toolbar.getNumItems(); ++i)
        shown.add (toolbar.getItemId (i));
    // The checks below rely on these positions, which count separators and spacers too: the rate
    // selector, id 6, is at 3 and the status image at 13. The flexible spacer at 11 takes up the
    // free width and so pushes what follows it to the right end.
    EXPECT_EQ (shown, juce::Array<int> ({ -1, 1, -1, 6, -1, 8, 10, -1, 11, 12, -1, -3, -2, 13, -1 }));

    struct Button
    {
        int index;
        const char* text;
        const char* tooltip;
        bool on;
    };
    for (auto b : { Button { 5, "Routing", "Show/Hide Tavo Routing Panel", true }, Button { 6, "RTA", "Show/Hide RTA Meter Panel", false },
                    Button { 8, "Adapter", "Show/Hide Adapter Panel", true }, Button { 9, "XBay", "Show/Hide XBay Lines", false } })
    {
        // getItemComponent() takes a position in the toolbar, not an item id.
        auto* button = dynamic_cast<TextButtonToolbarItem*> (toolbar.getItemComponent (b.index))->getButton();
        ASSERT_NE (button, nullptr) << b.text;
        EXPECT_EQ (button->getButtonText(), b.text);
        EXPECT_EQ (button->getTooltip(), b.tooltip);
        EXPECT_EQ (button->getToggleState(), b.on) << b.text;
    }

    auto& rate = dynamic_cast<ComboBoxToolbarItem*> (toolbar.getItemComponent (3))->getComboBox();
    EXPECT_EQ (rate.getName(), "Rate Select");
    EXPECT_EQ (rate.getNumItems(), 6);
    EXPECT_EQ (rate.getItemText (0), "44.1 kHz");
    EXPECT_EQ (rate.getItemText (5), "192.0 kHz");
    // Id 0 means that nothing is selected, so the box shows its replacement text. Ids of real
    // items cannot be 0, whereas the indexes given to getItemText() start there.
    EXPECT_EQ (rate.getSelectedId(), 0);
    EXPECT_EQ (rate.getTextWhenNothingSelected(), "(unknown)");

    auto* status = dynamic_cast<DrawableImageToolbarItem*> (toolbar.getItemComponent (13))->getImageButton();
    ASSERT_NE (status, nullptr);
    EXPECT_EQ (status->getTooltip(), "Current Connection Status");
    EXPECT_TRUE (status->getNormalImage().isValid());
    // JUCE compares images by their shared pixel data, not pixel by pixel, so this holds only when
    // button and toolbarImage() use the same loaded image.
    EXPECT_EQ (status->getNormalImage(), toolbarImage ("ConnectionOFF.png"));
}

TEST (Toolbar, TheFactoryBuildsTheClockAndVuItemsOnRequestAndNothingForUnknownIds)
{
    VarkToolbarItemFactory factory;
    // The caller owns what createItem() returns.
    std::unique_ptr<juce::ToolbarItemComponent> clock (factory.createItem (ClockItem));
    auto* clockItem = dynamic_cast<ComboBoxToolbarItem*> (clock.get());
    ASSERT_NE (clockItem, nullptr);
    EXPECT_EQ (clockItem->getComboBox().getName(), "Sync Source");
    EXPECT_EQ (clockItem->getComboBox().getItemText (4), "XBay");

    std::unique_ptr<juce::ToolbarItemComponent> vu (factory.createItem (AnalogVUItem));
    ASSERT_NE (dynamic_cast<TextButtonToolbarItem*> (vu.get()), nullptr);
    EXPECT_EQ (dynamic_cast<TextButtonToolbarItem*> (vu.get())->getButton()->getButtonText(), "Analog VU");

    // Wrapped in a unique_ptr as well, so that an item built by mistake is freed when the check
    // fails.
    for (int id : { 0, 2, 3, 4, 5, 14 })
        EXPECT_EQ (std::unique_ptr<juce::ToolbarItemComponent> (factory.createItem (id)), nullptr) << "id " << id;
}

TEST (Toolbar, PageButtonsSwitchOnlyWhenOffAndPanelButtonsToggleTheirFlag)
{
    struct Case
    {
        int itemId;
        bool initiallyOn;
        std::vector<tavo::Page> pages;
        int layouts;
        bool onAfter;
    };
    // A page button that is on does nothing; one that is off asks for its page once and stays off,
    // since this owner only records. The panel buttons flip the owner's flag, ask for one layout
    // and toggle themselves. The Analog VU button does none of this.
    const Case cases[] = {
        { RoutingItem, true, {}, 0, true },
        { RoutingItem, false, { tavo::Page::routing }, 0, false }, // the page switch sets the toggles, not the click
        { RTAItem, true, {}, 0, true },
        { RTAItem, false, { tavo::Page::analyser }, 0, false },
        { AdapterItem, true, {}, 1, false },
        { AdapterItem, false, {}, 1, true },
        { XBayItem, false, {}, 1, true },
        { AnalogVUItem, false, {}, 0, false },
    };

    for (const auto& c : cases)
    {
        // A new owner for each case starts the records empty. It is declared before the item, so
        // it outlives the pointer the item is given.
        RecordingOwner owner;
        // Both flags take the button's starting state, so that flag and button agree whichever of
        // them the item goes by.
        owner.adapter = owner.xbay = c.initiallyOn;
        TextButtonToolbarItem item (c.itemId);
        item.setOwner (&owner);
        // Set without a notification, so that preparing the button is not taken for a click.
        item.getButton()->setToggleState (c.initiallyOn, juce::dontSendNotification);

        click (*item.getButton());

        const auto where = item.getButton()->getButtonText() + (c.initiallyOn ? " on" : " off");
        EXPECT_EQ (owner.pages, c.pages) << where;
        EXPECT_EQ (owner.layouts, c.layouts) << where;
        EXPECT_EQ (item.getButton()->getToggleState(), c.onAfter) << where;
        if (c.itemId == AdapterItem)
        {
            EXPECT_EQ (owner.adapter, ! c.initiallyOn) << where;
        }
        if (c.itemId == XBayItem)
        {
            EXPECT_EQ (owner.xbay, ! c.initiallyOn) << where;
        }
    }
}
