// The gestures on the source strips: fader and pan knob turned into the two mix gains of the
// selected output pair, mutes and links, with the modifier rules (Shift or two mouse buttons:
// the partner strip too; Ctrl or three mouse buttons: every strip).
#include "ui/routing/MonitorSourceInputs.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/values/PanLaw.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/RoutingStrip.h"

using namespace tavo::routing;
namespace in = tavo::routing::inputs;

void MonitorSourceInputs::applyStripGain (int s)
{
    auto& strip = strips[(size_t) s];

    // The fader's bottom (-60 dB) means off; the pan law gives the two gains.
    const int level = tavo::faderLevel ((int) (strip.fader.getValue() * 10.0));
    const int balance = (int) strip.pan.getValue();
    const auto gains = tavo::panGains (level, balance);

    strip.pan.setValueIfChanged (balance);
    strip.fader.setValueIfChanged (level > tavo::levelOffTenths ? level / 10.0 : -60.0, juce::dontSendNotification);
    strip.readout.setButtonText (levelText (level));

    if (auto* device = owner.getDevice())
    {
        device->SetMixGain (selectedOutput, in::source[(size_t) s], gains.left);
        device->SetMixGain (selectedOutput + 1, in::source[(size_t) s], gains.right);
    }
}

void MonitorSourceInputs::sliderValueChanged (juce::Slider* slider)
{
    const int tag = slider->getExplicitFocusOrder();
    const int s = tagIndex (tag);
    if (s >= stripCount)
        return;

    const int partner = s ^ 1;
    const auto gesture = Gesture::current();
    const bool withPartner = gesture.pairs() || linked[(size_t) (s / 2)];

    if (tagKind (tag) == tagPan)
    {
        applyStripGain (s);
        if (withPartner)
        {
            strips[(size_t) partner].pan.setValueIfChanged (-slider->getValue());
            applyStripGain (partner);
        }
    }
    else if (tagKind (tag) == tagFader)
    {
        applyStripGain (s);
        const double value = slider->getValue();
        if (withPartner)
        {
            strips[(size_t) partner].fader.setValueIfChanged (value, juce::dontSendNotification);
            applyStripGain (partner);
        }
        if (gesture.everything())
            for (int other = 0; other < stripCount; ++other)
                if (other != s && ! (withPartner && other == partner))
                {
                    strips[(size_t) other].fader.setValueIfChanged (value, juce::dontSendNotification);
                    applyStripGain (other);
                }
    }
}

void MonitorSourceInputs::buttonClicked (juce::Button* button)
{
    const int tag = button->getExplicitFocusOrder();
    if (tagKind (tag) == tagMute && tagIndex (tag) < stripCount)
        muteClicked (tagIndex (tag));
    else if (tagKind (tag) == tagLink && tagIndex (tag) < in::pairs)
        linkClicked (tagIndex (tag));
}

void MonitorSourceInputs::muteClicked (int s)
{
    // The button itself follows on the next refresh, from the device.
    const bool on = ! strips[(size_t) s].mute.getToggleState();
    auto* device = owner.getDevice();
    auto muteStrip = [&] (int strip) {
        if (device != nullptr)
        {
            device->SetMixMute (selectedOutput, in::source[(size_t) strip], on);
            device->SetMixMute (selectedOutput + 1, in::source[(size_t) strip], on);
        }
    };

    const auto gesture = Gesture::current();
    muteStrip (s);
    const bool withPartner = gesture.pairs() || linked[(size_t) (s / 2)];
    if (withPartner)
        muteStrip (s ^ 1);
    if (gesture.everything())
        for (int other = 0; other < stripCount; ++other)
            if (other != s && ! (withPartner && other == (s ^ 1)))
                muteStrip (other);
}

void MonitorSourceInputs::linkClicked (int p)
{
    const bool on = ! pairs[(size_t) p].link.getToggleState();
    const bool all = Gesture::current().everything();
    for (int q = 0; q < in::pairs; ++q)
        if (q == p || all)
        {
            linked[(size_t) q] = on;
            pairs[(size_t) q].link.setToggleState (on, juce::dontSendNotification);
        }
}
