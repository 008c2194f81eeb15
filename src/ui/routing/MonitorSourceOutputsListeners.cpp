// The gestures on the output strips: volumes (digital or analog), mutes, dims, links, group
// assignment, the analog/digital switch, pair selection and the routing keys.
#include "ui/routing/MonitorSourceOutputs.h"

#include "devices/protocol/CMidiDevice.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/RoutingStrip.h"

using namespace tavo::routing;
namespace out = tavo::routing::outputs;

void MonitorSourceOutputs::sliderValueChanged (juce::Slider* slider)
{
    const int s = tagIndex (slider->getExplicitFocusOrder());
    if (tagKind (slider->getExplicitFocusOrder()) != tagFader || s >= stripCount)
        return;

    if (slider == onlySelecting)
        return;
    const juce::ScopedValueSetter<bool> busy (listenerIdle, false);
    const int p = s / 2, partner = s ^ 1;
    const bool groupPair = out::isGroupPair (p);
    const bool isAnalog = analog[(size_t) p];

    if (p != selectedPair && ! groupPair)
    {
        selectPair (p);
        if (isAnalog)
        {
            // The first touch of an unselected analog pair only selects it, for the whole drag.
            if (slider == dragging)
                onlySelecting = slider;
            return;
        }
    }

    // The digital fader's bottom (-72 dB) is off; the analog attenuator never goes off.
    const double value = slider->getValue();
    int t = (int) (value * 10.0);
    if (! isAnalog && t < -719)
        t = -960;
    else if (isAnalog && t < -954)
        t = -955;

    const auto text = levelText (t);
    strips[(size_t) s].readout.setButtonText (text);
    auto* device = owner.getDevice();
    auto follow = [&] (int strip) {
        strips[(size_t) strip].fader.setValueIfChanged (value, juce::dontSendNotification);
        strips[(size_t) strip].readout.setButtonText (text);
    };

    if (isAnalog)
    {
        if (device != nullptr)
            device->SetAnalogVolume (out::channel[(size_t) s], t);
        follow (partner);
        return;
    }

    if (device != nullptr)
        device->SetOutputVolume (out::channel[(size_t) s], t);

    const auto gesture = Gesture::current();
    const bool withPartner = gesture.pairs() || linked[(size_t) p];
    if (withPartner)
    {
        if (device != nullptr)
            device->SetOutputVolume (out::channel[(size_t) partner], t);
        follow (partner);
    }

    if (gesture.ctrl && ! groupPair)
        for (int other = 0; other < 2 * out::groupAPair; ++other)
        {
            if (other == s || (withPartner && other == partner))
                continue;
            if (device != nullptr)
                device->SetOutputVolume (out::channel[(size_t) other], t);
            if (! analog[(size_t) (other / 2)])
                follow (other);
        }
}

void MonitorSourceOutputs::sliderDragStarted (juce::Slider* slider)
{
    dragging = slider;
}

void MonitorSourceOutputs::sliderDragEnded (juce::Slider*)
{
    dragging = nullptr;
    onlySelecting = nullptr;
}

void MonitorSourceOutputs::buttonClicked (juce::Button* button)
{
    const int tag = buttonTag (*button);
    const int kind = tagKind (tag), index = tagIndex (tag);
    const bool stripButton = kind == tagMute || kind == tagDim;
    if ((stripButton && index >= stripCount) || (! stripButton && index >= pairCount))
        return;

    const int p = stripButton ? index / 2 : index;
    if (kind != tagAnalog && ! out::isGroupPair (p))
        selectPair (p);

    const bool on = ! button->getToggleState();
    switch (kind)
    {
        case tagMute: toggleStrips (index, false); break;
        case tagDim: toggleStrips (index, true); break;
        case tagLink: linkClicked (p); break;
        case tagAnalog: setAnalog (p, on); break;
        case tagGroupA: groupClicked (0, p); break;
        case tagGroupB: groupClicked (1, p); break;
        default: break;
    }
}

void MonitorSourceOutputs::toggleStrips (int s, bool dimButton)
{
    auto buttonOf = [this, dimButton] (int strip) -> juce::Button* {
        auto& st = strips[(size_t) strip];
        return dimButton ? (juce::Button*) st.dim.get() : (juce::Button*) &st.mute;
    };
    const bool on = ! buttonOf (s)->getToggleState();
    auto* device = owner.getDevice();
    auto apply = [&] (int strip) {
        auto* b = buttonOf (strip);
        if (b == nullptr)
            return;
        b->setToggleState (on, juce::dontSendNotification);
        if (device == nullptr)
            return;
        const int ch = out::channel[(size_t) strip];
        if (dimButton)
            device->SetOutputDim (ch, on);
        else
            device->SetOutputMute (ch, on);
    };

    const auto gesture = Gesture::current();
    apply (s);
    const bool withPartner = gesture.shift || linked[(size_t) (s / 2)];
    if (withPartner)
        apply (s ^ 1);
    if (gesture.everything())
        for (int other = 0; other < stripCount; ++other)
            if (other != s && ! (withPartner && other == (s ^ 1)))
                apply (other);
}

void MonitorSourceOutputs::linkClicked (int p)
{
    const bool on = ! pairs[(size_t) p].link.getToggleState();
    const bool all = Gesture::current().everything();
    for (int q = 0; q < pairCount; ++q)
        if (q == p || all)
        {
            // A pair on the analog attenuator stays linked.
            linked[(size_t) q] = on || analog[(size_t) q];
            pairs[(size_t) q].link.setToggleState (linked[(size_t) q], juce::dontSendNotification);
        }
}

void MonitorSourceOutputs::groupClicked (int group, int p)
{
    auto& pair = pairs[(size_t) p];
    auto* button = group == 0 ? pair.groupA.get() : pair.groupB.get();
    auto* other = group == 0 ? pair.groupB.get() : pair.groupA.get();
    if (button == nullptr)
        return;

    const bool on = ! button->getToggleState();
    const int devicePair = out::channel[(size_t) (2 * p)] / 2;
    auto* device = owner.getDevice();

    button->setToggleState (on, juce::dontSendNotification);
    // A pair belongs to at most one group: joining one leaves the other first.
    if (on && other->getToggleState())
    {
        other->setToggleState (false, juce::dontSendNotification);
        if (device != nullptr)
            device->SetOutputGroup (1 - group, devicePair, false);
    }
    if (device != nullptr)
        device->SetOutputGroup (group, devicePair, on);
}

int MonitorSourceOutputs::nextShownPair (int from, int step) const
{
    for (int i = 1; i <= out::groupAPair; ++i)
    {
        const int p = ((from + step * i) % out::groupAPair + out::groupAPair) % out::groupAPair;
        if (isPairWanted (p))
            return p;
    }
    return from;
}

void MonitorSourceOutputs::stepSelectedFader (double dB)
{
    auto& fader = strips[(size_t) (2 * selectedPair)].fader;
    fader.setValue (fader.getValue() + dB, juce::sendNotificationSync);
}

bool MonitorSourceOutputs::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
    const bool altOnly = mods.isAltDown() && ! (mods.isShiftDown() || mods.isCtrlDown());
    const bool shiftOnly = mods.isShiftDown() && ! (mods.isAltDown() || mods.isCtrlDown());
    const int code = key.getKeyCode();
    const int letter = code < 256 ? (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) : code;
    auto is = [code] (int k) { return code == k; };
    auto left = [this] { return 2 * selectedPair; };

    if (plain && (is (juce::KeyPress::tabKey) || is (juce::KeyPress::rightKey)))
        selectPair (nextShownPair (selectedPair, 1));
    else if ((shiftOnly && is (juce::KeyPress::tabKey)) || (plain && is (juce::KeyPress::leftKey)))
        selectPair (nextShownPair (selectedPair, -1));
    else if (plain && (is (juce::KeyPress::upKey) || is (juce::KeyPress::F12Key)))
        stepSelectedFader (0.5);
    else if (plain && (is (juce::KeyPress::downKey) || is (juce::KeyPress::F11Key)))
        stepSelectedFader (-0.5);
    else if ((plain && is (juce::KeyPress::pageUpKey)) || (altOnly && is (juce::KeyPress::upKey)))
        stepSelectedFader (3.0);
    else if ((plain && is (juce::KeyPress::pageDownKey)) || (altOnly && is (juce::KeyPress::downKey)))
        stepSelectedFader (-3.0);
    else if (plain && (letter == 'M' || is (juce::KeyPress::F10Key)))
        buttonClicked (&strips[(size_t) left()].mute);
    else if (plain && letter == 'D')
    {
        if (auto* d = strips[(size_t) left()].dim.get())
            buttonClicked (d);
    }
    else if (plain && letter == 'L')
        buttonClicked (&pairs[(size_t) selectedPair].link);
    else
        return false;
    return true;
}
