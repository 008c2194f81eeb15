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

    strip.pan.setValueIfChanged (balance);
    strip.fader.setValueIfChanged (level > tavo::levelOffTenths ? level / 10.0 : -60.0, juce::dontSendNotification);
    strip.readout.setButtonText (readoutText (level));

    strip.gain->write ({ level, balance });
}

void MonitorSourceInputs::panMoved (int s, double value)
{
    const auto gesture = Gesture::current();
    const tavo::attachments::Reach reach { gesture.pairs() || links.isLinked (s / 2), false };
    for (int strip : tavo::attachments::stripsReached (s, stripCount, reach))
    {
        // The partner's knob mirrors this one.
        if (strip != s)
            strips[(size_t) strip].pan.setValueIfChanged (-value);
        applyStripGain (strip);
    }
}

void MonitorSourceInputs::faderMoved (int s, double value)
{
    const auto gesture = Gesture::current();
    const tavo::attachments::Reach reach { gesture.pairs() || links.isLinked (s / 2), gesture.everything() };
    for (int strip : tavo::attachments::stripsReached (s, stripCount, reach))
    {
        if (strip != s)
            strips[(size_t) strip].fader.setValueIfChanged (value, juce::dontSendNotification);
        applyStripGain (strip);
    }
}

void MonitorSourceInputs::buttonClicked (juce::Button* button)
{
    // Mutes are their attachments'; this is a link button.
    const int tag = buttonTag (*button);
    if (tagKind (tag) == tagLink && tagIndex (tag) < in::pairs)
        links.clicked (tagIndex (tag));
}

void MonitorSourceInputs::muteClicked (int s, bool on)
{
    // The source goes quiet in both outputs of the pair; the buttons follow on the next refresh.
    const auto gesture = Gesture::current();
    const tavo::attachments::Reach reach { gesture.pairs() || links.isLinked (s / 2), gesture.everything() };
    auto& muted = *strips[(size_t) s].muted;
    for (int strip : tavo::attachments::stripsReached (s, stripCount, reach))
        for (int side = 0; side < 2; ++side)
            muted.write (tavo::values::mixMuteValue (selectedOutput + side, in::source[(size_t) strip]), { on ? 1 : 0 });
}
