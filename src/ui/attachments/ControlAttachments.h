#pragma once

#include "ui/attachments/ValueAttachment.h"
#include "ui/controls/PannerSliderBitmap.h"
#include "ui/controls/SliderFaderBitmap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** One attachment per control kind over ValueAttachment. Each listens to its control, brackets
    the user's gesture in one transaction and hands the new position to the panel's rule (which
    strips follow, what the readout says); without a rule it writes its own value. */
namespace tavo::attachments
{
/** A fader in dB over a level value in tenths of a dB. The gesture runs from mouse down to up;
    a change outside a drag (a key, a double click) is a gesture of its own. */
class FaderAttachment : public ValueAttachment, private juce::Slider::Listener
{
public:
    FaderAttachment (SliderFaderBitmap& fader, values::ValueRef ref, DeviceSource device);
    ~FaderAttachment() override;

    /** The user moved the fader to this position in dB. */
    std::function<void (double dB)> onMove;
    /** The fader's drag began or ended (before the gesture opens, after it closed). */
    std::function<void()> onDragStart, onDragEnd;
    /** A refresh showed this value (for the readout beside the fader). */
    std::function<void (values::Value)> onShow;

    SliderFaderBitmap& control() noexcept { return fader; }

private:
    void show (values::Value value) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    SliderFaderBitmap& fader;
};

/** A pan knob over the pan of a mix value (gain and pan): it shows the pan while the value is
    not off, and its gesture runs from mouse down to up like the fader's. */
class KnobAttachment : public ValueAttachment, private juce::Slider::Listener
{
public:
    KnobAttachment (PannerSliderBitmap& knob, values::ValueRef ref, DeviceSource device);
    ~KnobAttachment() override;

    /** The user turned the knob to this position. */
    std::function<void (double position)> onMove;
    /** A refresh showed this value. */
    std::function<void (values::Value)> onShow;

    PannerSliderBitmap& control() noexcept { return knob; }

private:
    void show (values::Value value) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { endGesture(); }

    PannerSliderBitmap& knob;
};

/** A button that toggles a value between 0 and 1. One click is one gesture; a key that stands
    for the button calls click(). The button's look follows the device on refresh. */
class ToggleAttachment : public ValueAttachment, private juce::Button::Listener
{
public:
    ToggleAttachment (juce::Button& button, values::ValueRef ref, DeviceSource device);
    ~ToggleAttachment() override;

    /** The user asked for on (the opposite of what the button shows). Without it, the click
        writes the value and sets the button. */
    std::function<void (bool on)> onToggle;

    /** Does what a click does, now: for the keys that stand for the button. */
    void click();

    /** Sets the button and writes the value: the toggle a gesture on another button reaches. */
    void set (bool on);

    /** The button now shows this state, from a refresh or set() (for a text that follows it). */
    std::function<void (bool on)> onShow;

    juce::Button& control() noexcept { return button; }

private:
    void show (values::Value value) override;
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
};

/** A combo box over a choice value: item id n + 1 stands for choice n (an index the box has no
    item for selects nothing). Choosing an item is one gesture. */
class ChoiceAttachment : public ValueAttachment, private juce::ComboBox::Listener
{
public:
    ChoiceAttachment (juce::ComboBox& box, values::ValueRef ref, DeviceSource device);
    ~ChoiceAttachment() override;

    /** The user chose this index. Without it, the choice is written as it is. */
    std::function<void (int index)> onChoose;

    /** Puts the device's value back on the box at once (a choice the panel refused). */
    void showDevice();

private:
    void show (values::Value value) override;
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ComboBox& box;
};

/** A row of radio buttons over a choice value: button n stands for choice n. A click on a
    button is one gesture; a value no button stands for leaves the row as it is. */
class RadioAttachment : public ValueAttachment, private juce::Button::Listener
{
public:
    RadioAttachment (std::vector<juce::Button*> buttons, values::ValueRef ref, DeviceSource device);
    ~RadioAttachment() override;

private:
    void show (values::Value value) override;
    void buttonClicked (juce::Button*) override;

    std::vector<juce::Button*> buttons;
};
} // namespace tavo::attachments
