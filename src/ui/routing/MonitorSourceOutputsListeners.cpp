// The gestures on the output strips: volumes (digital or analog), mutes, dims, links, group
// assignment, the analog/digital switch, pair selection and the routing keys.
#include "ui/routing/MonitorSourceOutputs.h"

#include "devices/protocol/CMidiDevice.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/RoutingStrip.h"

using namespace tavo::routing;
namespace out = tavo::routing::outputs;

// Runs for each fader move the attachment reports: selects the pair if needed, turns the value
// into tenths of a dB, then writes it and mirrors it on the strips the gesture reaches.
void MonitorSourceOutputs::faderMoved (int s, double value)
{
    auto* slider = &strips[(size_t) s].fader;
    // The rest of a drag that merely selected an analog pair is dropped until the drag ends.
    if (slider == onlySelecting)
        return;
    // Holds back the strip part of refresh() and restores the old value on every return path.
    const juce::ScopedValueSetter<bool> busy (listenerIdle, false);
    // Flipping the lowest bit gives the other side: 4 and 5 are each other's partner.
    const int p = s / 2, partner = s ^ 1;
    const bool groupPair = out::isGroupPair (p);
    const bool isAnalog = analog[(size_t) p];

    if (p != selectedPair && ! groupPair)
    {
        // A digital pair is selected and moved by the same gesture; only an analog one stops
        // below.
        selectPair (p);
        if (isAnalog)
        {
            // The first touch of an unselected analog pair only selects it, for the whole drag.
            if (slider == dragging)
                onlySelecting = slider;
            // A move that is not a drag is swallowed as well, but the next one acts, because the
            // pair is selected by then.
            return;
        }
    }

    // The digital fader's bottom (-72 dB) is off; the analog attenuator never goes off.
    int t = (int) (value * 10.0);
    // In tenths of a dB, digital -72.0 gives -720 and is sent as -960, while -71.5 gives -715 and
    // stays. On the attenuator -96.0 gives -960 and is held at -955.
    if (! isAnalog && t < -719)
        t = -960;
    else if (isAnalog && t < -954)
        t = -955;

    const auto text = readoutText (t);
    strips[(size_t) s].readout.setButtonText (text);
    auto follow = [&] (int strip) {
        // Set without notification, so a following fader does not start a faderMoved() of its own.
        strips[(size_t) strip].fader.setValueIfChanged (value, juce::dontSendNotification);
        strips[(size_t) strip].readout.setButtonText (text);
    };

    auto& volume = *strips[(size_t) s].volume;
    if (isAnalog)
    {
        // One attenuator for both sides: the partner only shows it.
        volume.write ({ t });
        follow (partner);
        return;
    }

    // Ctrl reaches every strip of the output pairs, not the group masters.
    const auto gesture = Gesture::current();
    // The first field extends the move to the pair, the second to every strip. Ctrl on a group
    // master is ignored.
    const tavo::attachments::Reach reach { gesture.pairs() || links.isLinked (p), gesture.ctrl && ! groupPair };
    for (int strip : tavo::attachments::stripsReached (s, 2 * out::groupAPair, reach))
    {
        // The digital volume is written for each strip reached, including those of analog pairs.
        // The fader of another analog pair does not follow, since it shows the attenuator and not
        // this volume.
        volume.write (tavo::values::outputValue (tavo::values::Family::outputVolume, out::channel[(size_t) strip]), { t });
        if (strip != s && (strip == partner || ! analog[(size_t) (strip / 2)]))
            follow (strip);
    }
}

void MonitorSourceOutputs::buttonClicked (juce::Button* button)
{
    // Mutes and dims are their attachments'; these are the pair buttons.
    const int tag = buttonTag (*button);
    // A button's kind picks the action and the index its pair. The L key also comes through here
    // with the link button.
    const int kind = tagKind (tag), p = tagIndex (tag);
    if (p >= pairCount)
        return;
    // Using the analog switch leaves the selection as it is.
    if (kind != tagAnalog && ! out::isGroupPair (p))
        selectPair (p);

    // The buttons do not toggle on click, so the state read here is still the old one. A click on
    // a name needs nothing beyond the selection above and ends in the default case.
    const bool on = ! button->getToggleState();
    switch (kind)
    {
        case tagLink: links.clicked (p); break;
        case tagAnalog: setAnalog (p, on); break;
        case tagGroupA: groupClicked (0, p); break;
        case tagGroupB: groupClicked (1, p); break;
        default: break;
    }
}

void MonitorSourceOutputs::stripToggled (int s, bool dimButton, bool on)
{
    if (! out::isGroupPair (s / 2))
        selectPair (s / 2);

    const auto gesture = Gesture::current();
    const tavo::attachments::Reach reach { gesture.shift || links.isLinked (s / 2), gesture.everything() };
    // The bound is stripCount, so this gesture may reach the group masters, unlike a fader move.
    for (int strip : tavo::attachments::stripsReached (s, stripCount, reach))
    {
        auto& st = strips[(size_t) strip];
        // All strips get the same new state rather than each being flipped, so mixed mutes end up
        // equal. Strips without a dim button are skipped.
        if (auto* toggle = dimButton ? st.dimmed.get() : st.muted.get())
            toggle->set (on);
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
    // Group membership is kept per channel pair: channels 6 and 7 both give 3.
    const int devicePair = out::channel[(size_t) (2 * p)] / 2;
    auto* device = owner.getDevice();

    // The buttons change at once, even without a device; refreshStrip() later sets them to what
    // the device reports.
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
        // Adding the count before the second remainder keeps the index positive when stepping
        // back: with 18 pairs, 0 - 1 becomes -1, then 17. The last round lands on from itself.
        const int p = ((from + step * i) % out::groupAPair + out::groupAPair) % out::groupAPair;
        if (isPairWanted (p))
            return p;
    }
    return from;
}

void MonitorSourceOutputs::stepSelectedFader (double dB)
{
    auto& fader = strips[(size_t) (2 * selectedPair)].fader;
    // Moves the left fader with notification, so the step takes the same path through faderMoved()
    // as a mouse move and the right side follows by the usual link rules.
    fader.setValue (fader.getValue() + dB, juce::sendNotificationSync);
}

bool MonitorSourceOutputs::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
    const bool altOnly = mods.isAltDown() && ! (mods.isShiftDown() || mods.isCtrlDown());
    const bool shiftOnly = mods.isShiftDown() && ! (mods.isAltDown() || mods.isCtrlDown());
    const int code = key.getKeyCode();
    // Folds case so that m and M match, and leaves codes from 256 up unchanged because they are
    // not characters.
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
        strips[(size_t) left()].muted->click();
    else if (plain && letter == 'D')
    {
        // A pair without dim ignores D, yet the key still counts as handled.
        if (auto* d = strips[(size_t) left()].dimmed.get())
            d->click();
    }
    else if (plain && letter == 'L')
        buttonClicked (&pairs[(size_t) selectedPair].link);
    else
        return false;
    // Only recognised keys get here; the others return false and remain available to other key
    // handlers.
    return true;
}
