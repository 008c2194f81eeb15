/*
 * Puts a caption and a drop-down list on the toolbar and writes the user's choice to the current
 * device. The item id passed to the constructor decides between the rate list and the clock list,
 * and is also stored on the combo box so that the change callback can tell the two apart. A change
 * goes from the combo box to comboBoxChanged(), which asks the owner for the device and calls one
 * of its setters. Until setOwner() has supplied an owner, choices are dropped.
 */
#include "ui/toolbar/ComboBoxToolbarItem.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterMap.h"
#include "devices/values/DeviceValues.h"
#include "platform/MillisecondClock.h"
#include "ui/DevicePageOwner.h"
#include "ui/controls/SharedBoldFont.h"
#include "ui/toolbar/ToolbarItemIds.h"

ComboBoxToolbarItem::ComboBoxToolbarItem (int id)
    : juce::ToolbarItemComponent (id, {}, false)
{
    const bool rate = id == RateItem;
    // Any other id leaves the item empty: no child is added and no listener is registered.
    if (! rate && id != ClockItem)
        return;

    label.setText (rate ? "Rate:" : "Clock:", juce::dontSendNotification);
    label.setFont (getSharedBoldFont());
    label.setJustificationType (juce::Justification::centredRight);
    label.setEditable (false);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    label.setBounds (0, 5, rate ? 45 : 50, 22);
    addAndMakeVisible (label);

    comboBox.setName (rate ? "Rate Select" : "Sync Source");
    comboBox.setBounds (rate ? 45 : 50, 4, 100, 22);
    // Ids are the list index plus one because JUCE reserves id 0 for "nothing selected". "48.0
    // kHz" has index 1 and id 2, and comboBoxChanged() subtracts one to get index 1 back.
    if (rate)
        for (int i = 0; i < 6; ++i)
            comboBox.addItem (sampleRateNames[i], i + 1);
    else
        for (int i = 0; i < 5; ++i)
            comboBox.addItem (tavo::values::choiceName (tavo::values::Family::clockSource, i), i + 1);

    comboBox.setTooltip (rate ? "Sample Rate Selection\n\nClick this combo box to change\nthe sample rate of this device.\n\n"
                                "Connecting via USB requires\nchanging sample rate in the DAW."
                              : "Sync Source Selection\n\nClick this combo box to change\nthe sync source of this card.");
    comboBox.setEditableText (false);
    comboBox.setJustificationType (juce::Justification::centred);
    comboBox.setTextWhenNothingSelected ("(unknown)");
    comboBox.setTextWhenNoChoicesAvailable ("(no choices)");
    comboBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff2f2f2f));
    comboBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));
    comboBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff000000));
    comboBox.setColour (juce::ComboBox::buttonColourId, juce::Colour (0xff000000));
    comboBox.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffffffff));
    // Doubles as the selector's identity: comboBoxChanged() reads it back, so changing the focus
    // order would send clock choices to the rate setter.
    comboBox.setExplicitFocusOrder (id);
    comboBox.addListener (this);
    addAndMakeVisible (comboBox);
}

ComboBoxToolbarItem::~ComboBoxToolbarItem()
{
    comboBox.removeListener (this);
}

void ComboBoxToolbarItem::setContentShown (bool shown)
{
    label.setVisible (shown);
    comboBox.setVisible (shown);
}

bool ComboBoxToolbarItem::getToolbarItemSizes (int, bool isVertical, int& preferred, int& minSize, int& maxSize)
{
    if (isVertical)
        return false;
    // Fixed width for both variants: the wider one, the clock, ends at 50 + 100 = 150.
    preferred = minSize = maxSize = 154;
    return true;
}

void ComboBoxToolbarItem::comboBoxChanged (juce::ComboBox* changed)
{
    auto* device = owner != nullptr ? owner->getCurrentDevice() : nullptr;
    if (device == nullptr)
        return;

    const auto index = (juce::uint8) (changed->getSelectedId() - 1); // nothing selected gives 255

    // One choice is one step of the converter's history.
    const bool clock = changed->getExplicitFocusOrder() == ClockItem;
    // Must stay a named local: it lives until the function returns, so the setter calls below run
    // within it.
    const CSysExRegisters::Transaction step (*device, tavo::values::nameOf ({ clock ? tavo::values::Family::clockSource : tavo::values::Family::sampleRate }));
    if (clock)
    {
        device->SetClockSource (index);
        return;
    }

    // The device's setter goes through the USB driver for a USB card in the bay (image only),
    // and otherwise writes the clock register unless the XBay holds the clock.
    device->SetSampleRate (index);

    // The owner cannot be null here, since the device came from it. The selector is disabled
    // before the owner receives it with the current time.
    if (device->HasUsbCard())
    {
        changed->setEnabled (false);
        owner->holdRateSelector (*changed, tavo::millisecondCounter());
    }
}
