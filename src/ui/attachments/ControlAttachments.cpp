/*
 * Connects sliders, buttons and combo boxes to device values in both directions. A refresh reaches
 * show(), which moves the control, mostly with notifications off so that showing a value is not
 * taken for a user change. A user change arrives through the JUCE listener callback, which opens a
 * gesture, calls the panel's rule or write(), and closes it. Controls are held by reference or
 * pointer and must outlive their attachment, whose destructor unregisters it.
 */
#include "ui/attachments/ControlAttachments.h"

#include <algorithm>

namespace tavo::attachments
{
FaderAttachment::FaderAttachment (SliderFaderBitmap& f, values::ValueRef ref, DeviceSource device)
    : ValueAttachment (ref, std::move (device))
    , fader (f)
{
    fader.addListener (this);
}

FaderAttachment::~FaderAttachment()
{
    fader.removeListener (this);
}

void FaderAttachment::show (values::Value value)
{
    // The value is in tenths of a dB: -125 places the fader at -12.5.
    fader.setValueIfChanged (value.number / 10.0, juce::dontSendNotification);
    if (onShow)
        onShow (value);
}

void FaderAttachment::sliderValueChanged (juce::Slider*)
{
    // A change outside a drag (a key, the double click's return) is one gesture by itself.
    const bool ownGesture = ! inGesture();
    beginGesture();
    if (onMove)
        onMove (fader.getValue());
    else
        write ({ (int) (fader.getValue() * 10.0) });
    if (ownGesture)
        endGesture();
}

void FaderAttachment::sliderDragStarted (juce::Slider*)
{
    if (onDragStart)
        onDragStart();
    beginGesture();
}

void FaderAttachment::sliderDragEnded (juce::Slider*)
{
    endGesture();
    if (onDragEnd)
        onDragEnd();
}

KnobAttachment::KnobAttachment (PannerSliderBitmap& k, values::ValueRef ref, DeviceSource device)
    : ValueAttachment (ref, std::move (device))
    , knob (k)
{
    knob.addListener (this);
}

KnobAttachment::~KnobAttachment()
{
    knob.removeListener (this);
}

void KnobAttachment::show (values::Value value)
{
    // Both sides off: the knob stays where it was.
    if (value.number > values::rowOf (valueRef().family).minimum)
        knob.setValueIfChanged (value.pan);
    // Called even when the knob was left alone, so a readout can still show the off value.
    if (onShow)
        onShow (value);
}

void KnobAttachment::sliderValueChanged (juce::Slider*)
{
    const bool ownGesture = ! inGesture();
    beginGesture();
    // Without an onMove rule a turn writes nothing; the knob covers only the pan part of a mix
    // value.
    if (onMove)
        onMove (knob.getValue());
    if (ownGesture)
        endGesture();
}

ToggleAttachment::ToggleAttachment (juce::Button& b, values::ValueRef ref, DeviceSource device)
    : ValueAttachment (ref, std::move (device))
    , button (b)
{
    button.addListener (this);
}

ToggleAttachment::~ToggleAttachment()
{
    button.removeListener (this);
}

void ToggleAttachment::show (values::Value value)
{
    button.setToggleState (value.number != 0, juce::dontSendNotification);
    if (onShow)
        onShow (value.number != 0);
}

void ToggleAttachment::click()
{
    // With an onToggle rule the button is left untouched here; the rule decides whether it
    // changes, for example through set().
    const bool on = ! button.getToggleState();
    beginGesture();
    if (onToggle)
        onToggle (on);
    else
        set (on);
    endGesture();
}

// Opens no gesture of its own, so it joins the one the caller has open, as click() does.
void ToggleAttachment::set (bool on)
{
    button.setToggleState (on, juce::dontSendNotification);
    if (onShow)
        onShow (on);
    write ({ on ? 1 : 0 });
}

void ToggleAttachment::buttonClicked (juce::Button*)
{
    // click() inverts the shown state, so the button must not have JUCE's toggle-on-click enabled:
    // the state would flip twice.
    click();
}
ChoiceAttachment::ChoiceAttachment (juce::ComboBox& b, values::ValueRef ref, DeviceSource device)
    : ValueAttachment (ref, std::move (device))
    , box (b)
{
    box.addListener (this);
}

ChoiceAttachment::~ChoiceAttachment()
{
    box.removeListener (this);
}

void ChoiceAttachment::show (values::Value value)
{
    // Choice 2 selects item id 3.
    if (box.getSelectedId() != value.number + 1)
        box.setSelectedId (value.number + 1, juce::dontSendNotification);
}

void ChoiceAttachment::showDevice()
{
    // Without a device the refused choice stays on the box.
    if (auto* d = device())
        show (values::read (valueRef(), *d));
}

void ChoiceAttachment::comboBoxChanged (juce::ComboBox*)
{
    const int index = box.getSelectedId() - 1;
    beginGesture();
    if (onChoose)
        onChoose (index);
    else
        write ({ index });
    endGesture();
}

RadioAttachment::RadioAttachment (std::vector<juce::Button*> row, values::ValueRef ref, DeviceSource device)
    : ValueAttachment (ref, std::move (device))
    , buttons (std::move (row))
{
    // Loops over the member, because row was emptied by the move.
    for (auto* b : buttons)
        b->addListener (this);
}

RadioAttachment::~RadioAttachment()
{
    for (auto* b : buttons)
        b->removeListener (this);
}

void RadioAttachment::show (values::Value value)
{
    // Switching one button on clears the others only if the panel gave them a shared radio group
    // id.
    if (value.number >= 0 && value.number < (int) buttons.size())
        buttons[(size_t) value.number]->setToggleState (true, juce::dontSendNotification);
}

void RadioAttachment::buttonClicked (juce::Button* clicked)
{
    const auto at = std::find (buttons.begin(), buttons.end(), clicked);
    if (at == buttons.end())
        return;
    clicked->setToggleState (true, juce::dontSendNotification);
    beginGesture();
    // The button's position in the row is the value: the third button writes 2.
    write ({ (int) (at - buttons.begin()) });
    endGesture();
}
} // namespace tavo::attachments
