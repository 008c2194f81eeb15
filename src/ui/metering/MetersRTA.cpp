/*
 * Reads one device's analyser on each tick and shows it as two rows of level bars, with buttons
 * and faders that write back. Control runs both ways: timerCallback pulls the source, the band
 * energies and the output states from the device, while clicks and fader moves go out through
 * chooseSource, levelMoved and muteToggled. Peak hold and fall speed live in the owner's
 * ballistics object, which the page edits in place and also saves and restores. The device is
 * looked up afresh each time and may be absent, so code that uses it tests for null first.
 */
#include "ui/metering/MetersRTA.h"

#include "BinaryData.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/AnalyserCodes.h"
#include "devices/values/DeviceValues.h"
#include "ui/DevicePageOwner.h"
#include "settings/SettingsReaders.h"
#include "ui/metering/PopupMeterSource.h"

#include <cmath>

namespace
{
const juce::Colour offFace (0xff555555), onFace (0xff00ff00), offText (0xff000000), onText (0xfff5f5f5);

// ImageCache returns the image it already holds for the same data, so repeated calls, such as
// those from resized, need not decode it again.
juce::Image image (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

// Per output: its two output channels (the left one also names its analog level), and its name.
struct OutputChannels
{
    int left, right;
    const char* name;
};
// Indexed like outputs. Phones has to stay at index 1, because showOutput tests for that index and
// resized derives the x position from it.
constexpr OutputChannels outputChannels[2] = { { 4, 5, "Monitor Out" }, { 2, 3, "Phones" } };

using tavo::values::readoutText;
} // namespace

MetersRTA::MetersRTA (DevicePageOwner& pageOwner, int index)
    : owner (pageOwner), deviceIndex (index)
{
    setOpaque (true);

    // Held by reference: the buttons later change this same object and send the bars no message of
    // their own.
    auto& ballistics = owner.getRtaBallistics();
    for (int i = 0; i < numBands; ++i)
    {
        leftBands[(size_t) i].follow (ballistics);
        rightBands[(size_t) i].follow (ballistics);
        // Each bar is 15 pixels wide on a 16-pixel pitch, so 30 bars span 480. The starts at 20
        // and 524 equal w / 2 - 492 and w / 2 + 12 in paint at the page width of 1024.
        leftBands[(size_t) i].setBounds (20 + 16 * i, 31, 15, 384);
        rightBands[(size_t) i].setBounds (524 + 16 * i, 31, 15, 384);
        addAndMakeVisible (leftBands[(size_t) i]);
        addAndMakeVisible (rightBands[(size_t) i]);
    }

    sourceButton.setButtonText ("Monitor Out");
    resetButton.setButtonText ("Reset");
    autoButton.setButtonText ("Auto");
    manualButton.setButtonText ("Manual");
    slowButton.setButtonText ("S");
    mediumButton.setButtonText ("M");
    fastButton.setButtonText ("F");
    for (auto* b : { &sourceButton, &resetButton, &autoButton, &manualButton, &slowButton, &mediumButton, &fastButton })
    {
        b->setColour (juce::TextButton::buttonColourId, offFace);
        b->setColour (juce::TextButton::buttonOnColourId, onFace);
        b->setColour (juce::TextButton::textColourOffId, offText);
        b->setColour (juce::TextButton::textColourOnId, onText);
        b->addListener (this);
        addAndMakeVisible (b);
    }
    // Peak hold and fall speed are radio choices: a click turns the button on and its group
    // turns the others off.
    for (auto* b : { &autoButton, &manualButton })
        b->setRadioGroupId (1);
    for (auto* b : { &slowButton, &mediumButton, &fastButton })
        b->setRadioGroupId (2);
    for (auto* b : { &autoButton, &manualButton, &slowButton, &mediumButton, &fastButton })
        b->setClickingTogglesState (true);

    // The normal and hover states share one image and only the pressed state differs. The button
    // keeps the bounds given in resized and the image is scaled to fit them.
    plusButton.setImages (false, true, true, image (BinaryData::RTAPlus3_png, BinaryData::RTAPlus3_pngSize), 1.0f, {},
                          image (BinaryData::RTAPlus3_png, BinaryData::RTAPlus3_pngSize), 1.0f, {},
                          image (BinaryData::RTAPlus3Pressed_png, BinaryData::RTAPlus3Pressed_pngSize), 1.0f, {});
    minusButton.setImages (false, true, true, image (BinaryData::RTAMinus3_png, BinaryData::RTAMinus3_pngSize), 1.0f, {},
                           image (BinaryData::RTAMinus3_png, BinaryData::RTAMinus3_pngSize), 1.0f, {},
                           image (BinaryData::RTAMinus3Pressed_png, BinaryData::RTAMinus3Pressed_pngSize), 1.0f, {});
    for (auto* b : { &plusButton, &minusButton })
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }

    peakHoldLabel.setText ("Peak Hold", juce::dontSendNotification);
    decayLabel.setText ("Meter Decay Rate", juce::dontSendNotification);
    for (auto* l : { &peakHoldLabel, &decayLabel })
    {
        l->setColour (juce::Label::textColourId, onText);
        l->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (l);
    }

    for (int k = 0; k < 2; ++k)
    {
        auto& o = outputs[(size_t) k];
        o.fader.setRange (-96.0, 0.0, 0.5);
        // A click must not flip the button by itself; muteToggled sets the shown state together
        // with the values it writes.
        o.mute.setClickingTogglesState (false);
        // Looks the device up on each call instead of keeping a pointer, which could go stale when
        // the owner's device changes.
        auto device = [this] { return getDevice(); };
        const int left = outputChannels[k].left;
        // The dereference needs an analog level to exist for the left channel, here 4 for Monitor
        // Out and 2 for Phones.
        o.level = std::make_unique<tavo::attachments::FaderAttachment> (o.fader, *tavo::values::analogLevelValue (left), device);
        o.level->onMove = [this, k] (double dB) { levelMoved (k, dB); };
        // Capturing o by reference outlives the loop pass, since it refers to the element in the
        // outputs array and not to a local copy.
        o.level->onShow = [&o] (tavo::values::Value v) { o.readout.setButtonText (readoutText (v.number)); };
        // The shown mute state is read from the left channel alone; muteToggled writes both
        // channels.
        o.muted = std::make_unique<tavo::attachments::ToggleAttachment> (o.mute, tavo::values::outputValue (tavo::values::Family::outputMute, left), device);
        o.muted->onToggle = [this, k] (bool on) { muteToggled (k, on); };
        o.name.setButtonText (outputChannels[k].name);
        o.name.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffaeaeae));
        for (juce::Component* c : { (juce::Component*) &o.fader, (juce::Component*) &o.readout, (juce::Component*) &o.mute, (juce::Component*) &o.name })
            addAndMakeVisible (c);
    }

    frequencyScale = image (BinaryData::RTAScale_png, BinaryData::RTAScale_pngSize);

    // Setting the size runs resized at once, which places everything except the bars, whose bounds
    // were set above.
    setSize (pageWidth, pageHeight);
    setScale (3);
    autoButton.setToggleState (ballistics.autoReset, juce::dontSendNotification);
    manualButton.setToggleState (! ballistics.autoReset, juce::dontSendNotification);
    (ballistics.decayRate == 1 ? slowButton : ballistics.decayRate == 3 ? fastButton : mediumButton)
        .setToggleState (true, juce::dontSendNotification);
    // Fills the page before the first tick. It must come last, as it refreshes the attachments
    // created in the loop above.
    timerCallback();
}

MetersRTA::~MetersRTA()
{
    // Covers the readouts and mutes too if they are buttons; removing a listener that was never
    // added does nothing.
    for (auto* c : getChildren())
    {
        if (auto* b = dynamic_cast<juce::Button*> (c))
            b->removeListener (this);
    }
}

CMidiDevice* MetersRTA::getDevice() const
{
    return owner.getDeviceAt (deviceIndex);
}

// Positions count up from the bottom edge, so the controls keep their distance to it, whereas the
// two output strips have fixed x positions. Each strip sits inside a frame drawn by paint: for k =
// 0 the name runs from 343 to 427 within the frame from 341 to 429.
void MetersRTA::resized()
{
    const int w = getWidth(), h = getHeight();
    sourceButton.setBounds (w / 2 - 72, h - 271, 145, 30);
    plusButton.setBounds (w - 60, h - 265, 40, 40);
    minusButton.setBounds (w - 110, h - 265, 40, 40);
    peakHoldLabel.setBounds (20, h - 265, 70, 22);
    resetButton.setBounds (95, h - 265, 70, 22);
    autoButton.setBounds (20, h - 235, 70, 22);
    manualButton.setBounds (95, h - 235, 70, 22);
    decayLabel.setBounds (20, h - 190, 145, 22);
    slowButton.setBounds (20, h - 163, 45, 22);
    mediumButton.setBounds (68, h - 163, 45, 22);
    fastButton.setBounds (116, h - 163, 45, 22);
    for (int k = 0; k < 2; ++k)
    {
        auto& o = outputs[(size_t) k];
        const int x = k == 0 ? 373 : 627;
        o.fader.setBounds (x, h - 244, 24, 177);
        o.fader.setCapImage (image (BinaryData::FaderKnobLogic_png, BinaryData::FaderKnobLogic_pngSize), 0);
        o.readout.setBounds (x - 8, h - 265, 40, 19);
        o.mute.setBounds (x - 4, h - 65, 33, 18);
        o.name.setBounds (x - 30, h - 45, 84, 22);
    }
}

void MetersRTA::setScale (int newScale)
{
    // Only the steps the scale buttons reach: a stored value out of range would take the band
    // levels past 32 bits.
    const int limited = juce::jlimit (minScale, maxScale, newScale);
    // Rounds to the nearest step: 10 becomes 11 / 3 * 3 = 9, and 11 becomes 12 / 3 * 3 = 12. The
    // limits are multiples of 3 themselves, so rounding can't leave the range.
    scale = (limited + scaleStep / 2) / scaleStep * scaleStep;
    // The gain applies to amplitude, hence the divisor 20: 6 dB gives about 2.0 and 30 dB about
    // 31.6.
    scaleGain = std::pow (10.0f, (float) scale / 20.0f);
    const auto tip = juce::String::formatted ("%ddB", scale);
    plusButton.setTooltip (tip);
    minusButton.setTooltip (tip);
}

// Without a device the page keeps what it last showed.
void MetersRTA::timerCallback()
{
    auto* d = getDevice();
    if (d == nullptr)
        return;

    nameSourceFromDevice (*d);

    for (int i = 0; i < numBands; ++i)
    {
        for (int side = 0; side < 2; ++side)
        {
            // The band value is an energy, so its square root gives the amplitude. At 0 dB gain,
            // 65536 maps to 524288, and a quarter of that, 16384, maps to half, 262144. With more
            // gain the result can exceed 524288.
            const double energy = d->GetRtaBand (side, i);
            const auto level = (juce::uint32) (std::sqrt (energy / 65536.0) * scaleGain * 524288.0);
            (side == 0 ? leftBands : rightBands)[(size_t) i].setLevel (level);
        }
    }

    // While a mouse button is held, the device's values must not pull a fader away from the user's
    // drag. The bars above still update.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;
    for (int k = 0; k < 2; ++k)
        showOutput (k, *d);
}

// Runs on each tick, so a source changed on the device itself shows up here. A report of outputs 4
// and 5 gives index 3, "Monitor Out"; inputs 8 and 9 give index 16, which has no name and reads
// "None".
void MetersRTA::nameSourceFromDevice (CMidiDevice& d)
{
    meterSource = tavo::meterports::portOf (d.GetRtaSource(), meterSource);
    sourceButton.setButtonText (tavo::meterports::name (meterSource));
}

void MetersRTA::showOutput (int k, CMidiDevice& d)
{
    auto& o = outputs[(size_t) k];
    if (k == 1 && ! d.HasPhonesOutput())
    {
        // The hidden controls are not refreshed either, as the function returns before that.
        o.readout.setButtonText ("out");
        o.fader.setVisible (false);
        o.mute.setVisible (false);
        return;
    }
    // Visibility is restored on each pass, so the controls come back once the device has a phones
    // output again.
    o.fader.setVisible (true);
    o.mute.setVisible (true);
    o.level->refresh();
    o.muted->refresh();
}

void MetersRTA::levelMoved (int k, double dB)
{
    // The readout says "off" only once the device's level is off.
    auto& o = outputs[(size_t) k];
    // Values travel in tenths of a dB: -12.5 becomes -125. At the bottom of the fader, -960 is
    // written to the device while the readout gets -955 until the device's value is shown by a
    // later refresh.
    const int tenths = (int) (dB * 10.0);
    o.readout.setButtonText (readoutText (juce::jmax (tenths, -955)));
    o.level->write ({ tenths });
}

void MetersRTA::muteToggled (int k, bool on)
{
    // One button for both sides of the output.
    auto& o = outputs[(size_t) k];
    // Set without notification, so that showing the new state doesn't set off another round of
    // callbacks.
    o.mute.setToggleState (on, juce::dontSendNotification);
    // The channel is named in each write because the attachment itself is bound to the left one.
    // Muting Monitor Out writes 1 to channels 4 and 5.
    for (int channel : { outputChannels[k].left, outputChannels[k].right })
        o.muted->write (tavo::values::outputValue (tavo::values::Family::outputMute, channel), { on ? 1 : 0 });
}

// The index and the button text change even with no device or with an index that has no pair; only
// the write is skipped then. On the next tick with a device, its reported source decides the index
// again.
void MetersRTA::chooseSource (int port)
{
    meterSource = port;
    sourceButton.setButtonText (tavo::meterports::name (port));
    if (const auto source = tavo::meterports::sourceOf (port))
        if (auto* d = getDevice())
            tavo::values::write ({ tavo::values::Family::analyserSource }, *d, { tavo::rtaSourceCode (*source) });
}

void MetersRTA::buttonClicked (juce::Button* button)
{
    if (button->getRadioGroupId() != 0 && ! button->getToggleState())
        return; // a radio toggle turned off by the one chosen

    if (button == &sourceButton)
    {
        // The popup lives on the stack and the dialog doesn't own it, so it is still there for
        // hasChoice after runModal returns. The dialog is built only where JUCE permits modal
        // loops.
        PopupMeterSource popup (this);
        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = "RTA Meter Source";
        options.dialogBackgroundColour = juce::Colour (0xff000000);
        options.content.setNonOwned (&popup);
        options.componentToCentreAround = this;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = false;
        options.resizable = false;
       #if JUCE_MODAL_LOOPS_PERMITTED
        // Blocks until the dialog closes. The result alone can't signal a cancel, since 0 is a
        // valid port, Line In.
        const int chosen = options.runModal();
        // Closed without a choice (Escape, the close button): the source stays as it is.
        if (popup.hasChoice())
            chooseSource (chosen);
       #endif
    }
    else if (button == &plusButton || button == &minusButton)
    {
        const bool up = button == &plusButton;
        // At either limit the scale is passed back unchanged: plus takes 27 to 30 and then stays
        // at 30.
        setScale ((up && scale < maxScale) ? scale + scaleStep : (! up && scale > minScale) ? scale - scaleStep : scale);
    }
    else if (button == &resetButton)
    {
        for (auto* bands : { &leftBands, &rightBands })
            for (auto& band : *bands)
                band.resetPeak();
    }
    else if (button == &autoButton || button == &manualButton)
        owner.getRtaBallistics().autoReset = button == &autoButton;
    else if (button == &slowButton || button == &mediumButton || button == &fastButton)
        owner.getRtaBallistics().decayRate = button == &slowButton ? 1 : button == &mediumButton ? 2 : 3;
}

// The ballistics are written before the buttons are set, and the buttons are set without
// notification, so buttonClicked doesn't run. Turning one button on turns off the others in its
// group.
void MetersRTA::restoreSettings (juce::PropertySet& settings)
{
    namespace keys = tavo::settingsKeys;
    auto& ballistics = owner.getRtaBallistics();
    // A stored scale goes through the same clamp and rounding as a click, so 40 would become 30.
    setScale (keys::readRtaScale (settings));
    ballistics.autoReset = keys::readRtaAutoReset (settings, ballistics.autoReset);
    ballistics.decayRate = keys::readRtaDecayRate (settings);
    (ballistics.autoReset ? autoButton : manualButton).setToggleState (true, juce::dontSendNotification);
    (ballistics.decayRate == 1 ? slowButton : ballistics.decayRate == 2 ? mediumButton : fastButton)
        .setToggleState (true, juce::dontSendNotification);
}

void MetersRTA::saveSettings (juce::PropertySet& settings) const
{
    namespace keys = tavo::settingsKeys;
    const auto& ballistics = owner.getRtaBallistics();
    settings.setValue (keys::rtaScale, juce::String (scale));
    settings.setValue (keys::rtaAutoReset, juce::String (ballistics.autoReset ? 1 : 0));
    settings.setValue (keys::rtaDecayRate, juce::String (ballistics.decayRate));
}

// The page is declared opaque, so the first fill has to cover its whole area.
void MetersRTA::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0xff3f3f3f));

    g.setColour (juce::Colour (0xff848484));
    g.fillRoundedRectangle (5.0f, 5.0f, (float) (w - 10), (float) (h - 285), 10.0f);
    g.setColour (juce::Colour (0xff707070));
    g.drawRoundedRectangle (5.0f, 5.0f, (float) (w - 10), (float) (h - 285), 10.0f, 1.0f);
    g.setColour (juce::Colour (0xff000000));
    g.fillRoundedRectangle (10.0f, 10.0f, (float) (w - 20), (float) (h - 295), 10.0f);

    for (int x : { 341, 595 })
    {
        g.setColour (juce::Colour (0xff000000));
        g.drawRect (x, h - 271, 88, 249);
        g.setColour (juce::Colour (0xff5a5a5a));
        g.drawRect (x + 1, h - 270, 86, 247);
    }

    g.setColour (juce::Colour (0xff00ff00));
    // The green lines enclose the bars: at height 718 they lie at y 28 and 416, and the bars reach
    // from 31 to 415. The frequency scale follows at 419.
    for (int x : { w / 2 - 492, w / 2 + 12 })
    {
        g.fillRect (x, 28, 480, 1);
        g.fillRect (x, h - 302, 480, 1);
    }

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (juce::Font (15.0f, juce::Font::plain));
    g.drawText ("Left", w / 2 - 492, 12, 480, 14, juce::Justification::centred);
    g.drawText ("Right", w / 2 + 12, 12, 480, 14, juce::Justification::centred);

    for (int x : { w / 2 - 492, w / 2 + 12 })
        g.drawImage (frequencyScale, juce::Rectangle<float> ((float) x, (float) (h - 299), 480.0f, 9.0f));

    // Plates behind the peak hold buttons, the scale buttons and the decay buttons. Children paint
    // after their parent, so the controls appear on top.
    g.setColour (juce::Colour (0xff848484));
    g.fillRoundedRectangle (12.0f, (float) (h - 271), 163.0f, 67.0f, 10.0f);
    g.fillRoundedRectangle (900.0f, (float) (h - 271), 115.0f, 50.0f, 10.0f);
    g.fillRoundedRectangle (12.0f, (float) (h - 197), 163.0f, 67.0f, 10.0f);
}
