/*
 * Builds a fixed column of labelled controls for a converter's clock, analog level and digital I/O
 * settings and keeps it in step with the device. The constructor places and fills the controls,
 * then binds most of them to device values through attachments, which carry the user's changes to
 * the device. refresh() runs the other way: it asks the callback for the device, updates the
 * indicators and the lock bar, and lets the attachments show their values. Swap A/B goes to the
 * device as a direct command, and a digital input is checked for availability before it is
 * written.
 */
#include "ui/adapter/Adapter.h"

#include "devices/protocol/CardCodes.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/RegisterMap.h"
#include "devices/values/DeviceValues.h"
#include "ui/controls/SharedBoldFont.h"

namespace
{
juce::String clockName (int index) { return tavo::values::choiceName (tavo::values::Family::clockSource, index); }
juce::String trimName (int index) { return tavo::values::choiceName (tavo::values::Family::lineInTrim, index); }
const juce::Colour white (0xffffffff), grey (0xffaeaeae);

} // namespace

Adapter::Adapter (std::function<CMidiDevice*()> deviceOfPage)
    : device (std::move (deviceOfPage))
{
    const auto label = [this] (juce::Label& l, const char* text, juce::Rectangle<int> bounds, juce::Justification justification, juce::Colour colour)
    {
        l.setText (text, juce::dontSendNotification);
        l.setFont (getSharedBoldFont());
        l.setJustificationType (justification);
        l.setColour (juce::Label::textColourId, colour);
        l.setBounds (bounds);
        addAndMakeVisible (l);
    };
    // These helpers hold label by reference, which is valid because they are used only while the
    // constructor runs.
    const auto heading = [&label] (juce::Label& l, const char* text, int y) { label (l, text, { 4, y, 212, 20 }, juce::Justification::centred, white); };
    const auto rowLabel = [&label] (juce::Label& l, const char* text, int y) { label (l, text, { 4, y, 105, 20 }, juce::Justification::centredRight, grey); };
    const auto control = [this] (juce::Component& c, int x, int y)
    {
        c.setBounds (x, y, 105, 20);
        addAndMakeVisible (c);
    };

    heading (sampleClockLabel, "Sample Clock", 6);
    rowLabel (currentSourceLabel, "Current Source:", 27);
    currentSourceIndicator.setColour (juce::TextButton::textColourOffId, grey);
    control (currentSourceIndicator, 111, 27);
    rowLabel (measuredRateLabel, "Measured Rate:", 48);
    control (rateIndicators[0], 111, 48);
    synchroLockButton.setColour (juce::Label::textColourId, white);
    control (synchroLockButton, 4, 69);
    setLockStatus ("Unknown", 0xff2f2f2f, 0xff202020, 0.0);
    control (lockStatusBar, 111, 69);

    heading (preferredClockLabel, "Preferred Clock Source", 104);
    // Button i stands for clock source i, the order RadioAttachment relies on. Source 0 has no
    // rate beside it, because rateIndicators[0] is the measured rate placed above. For i = 2 the
    // button is at y = 167 and its indicator at 168.
    for (int i = 0; i < 5; ++i)
    {
        preferredClockButtons[i].setButtonText (clockName (i));
        preferredClockButtons[i].setRadioGroupId (1);
        control (preferredClockButtons[i], 4, 125 + 21 * i);
        if (i > 0)
            control (rateIndicators[i], 111, 125 + 21 * i + 1);
    }
    // The last source depends on the interface card, so it stays disabled unless a device is
    // present now and offers it. Its name and enabled state are settled here; refresh() does not
    // revisit them, but it reuses the button's text for the current source.
    preferredClockButtons[4].setEnabled (false);
    if (auto* d = device())
    {
        const int kind = d->GetXBayKind();
        if (tavo::isThunderboltCard (kind))
            preferredClockButtons[4].setButtonText ("Thunderbolt");
        else if (kind == tavo::xbayUsb)
            preferredClockButtons[4].setButtonText ("USB");
        else if (kind == tavo::xbayDante)
            preferredClockButtons[4].setButtonText ("Dante");
        preferredClockButtons[4].setEnabled (d->OffersClockSource (4));
    }

    heading (referenceLevelLabel, "Analog Reference Level", 244);
    rowLabel (lineInTrimLabel, "Line In Trim:", 265);
    rowLabel (lineOutTrimLabel, "Line Out Trim:", 286);
    // Item ids start at 1 because a JUCE combo box uses id 0 for no selection; ChoiceAttachment
    // subtracts the 1 again.
    for (auto* box : { &lineInTrimBox, &lineOutTrimBox })
        for (int i = 0; i < 8; ++i)
            box->addItem (trimName (i), i + 1);
    control (lineInTrimBox, 111, 265);
    control (lineOutTrimBox, 111, 286);

    heading (digitalIOLabel, "Digital I/O Settings", 321);
    rowLabel (opticalOutLabel, "Optical Out Mode:", 342);
    opticalOutBox.addItem ("SPDIF", 1);
    opticalOutBox.addItem ("ADAT", 2);
    // Set silently as a starting value; the first refresh with a device replaces it.
    opticalOutBox.setSelectedId (1, juce::dontSendNotification);
    control (opticalOutBox, 111, 342);
    rowLabel (digitalInLabel, "Digital In Source:", 363);
    digitalInBox.addItem ("AES", 1);
    digitalInBox.addItem ("SPDIF Coax", 2);
    digitalInBox.addItem ("SPDIF Opt", 3);
    control (digitalInBox, 111, 363);
    rowLabel (srcModeLabel, "SRC Mode:", 384);
    srcModeButton.setToggleState (true, juce::dontSendNotification);
    control (srcModeButton, 111, 384);
    control (swapABButton, 56, 426);
    // Hidden until refresh() finds a device that offers the command.
    swapABButton.setVisible (false);
    swapABButton.addListener (this);

    using namespace tavo::attachments;
    namespace values = tavo::values;
    // The attachments come last, after the boxes have their items and starting selections. Each
    // registers itself as a listener on its control, so the setup above cannot reach the device
    // through them.
    synchroLock = std::make_unique<ToggleAttachment> (synchroLockButton, values::ValueRef { values::Family::synchroLock }, device);
    preferredClock = std::make_unique<RadioAttachment> (std::vector<juce::Button*> { &preferredClockButtons[0], &preferredClockButtons[1], &preferredClockButtons[2],
                                                                                     &preferredClockButtons[3], &preferredClockButtons[4] },
                                                        values::ValueRef { values::Family::clockSource }, device);
    lineInTrim = std::make_unique<ChoiceAttachment> (lineInTrimBox, values::ValueRef { values::Family::lineInTrim }, device);
    lineOutTrim = std::make_unique<ChoiceAttachment> (lineOutTrimBox, values::ValueRef { values::Family::lineOutTrim }, device);
    opticalOut = std::make_unique<ChoiceAttachment> (opticalOutBox, values::ValueRef { values::Family::opticalOut }, device);
    digitalIn = std::make_unique<ChoiceAttachment> (digitalInBox, values::ValueRef { values::Family::digitalInput }, device);
    // Replaces the attachment's plain write, so that an input the device lacks can be refused.
    digitalIn->onChoose = [this] (int index) { chooseDigitalInput (index); };
    srcMode = std::make_unique<ToggleAttachment> (srcModeButton, values::ValueRef { values::Family::srcMode }, device);
    // Runs on a refresh and on a click alike, which keeps the On/Off text matched to the state.
    srcMode->onShow = [this] (bool on) { showSrcMode (on); };

    // Positions are fixed in the constructor, so resized() has nothing to do.
    setSize (218, 468);
}

Adapter::~Adapter()
{
    swapABButton.removeListener (this);
}

void Adapter::visibilityChanged()
{
    // Brings the controls up to date as soon as the panel is shown.
    if (isVisible())
        refresh();
}

// Rounds in integers to a tenth of the unit before formatting: 44056 + 50 = 44106, cut to 44100,
// gives "44.1 kHz". The limits are exclusive, so exactly 1000 reads "1000 Hz" and exactly 1000000
// reads "1000.0 kHz".
juce::String Adapter::rateText (juce::uint32 r)
{
    if (r > 1000000)
        return juce::String::formatted ("%3.1lf MHz", (double) ((r + 50000) / 100000 * 100000) / 1e6);
    if (r > 1000)
        return juce::String::formatted ("%3.1lf kHz", (double) ((r + 50) / 100 * 100) / 1000.0);
    if (r >= 1)
        return juce::String::formatted ("%lu Hz", (unsigned long) r);
    return "Not Present";
}

void Adapter::showRate (Indicator& indicator, juce::uint32 hz)
{
    // A rate of 0 means no signal: dark with grey text, against green with black text for a
    // measured rate.
    const bool present = hz != 0;
    indicator.setColour (juce::TextButton::buttonColourId, juce::Colour (present ? 0xff00ff00 : 0xff2f2f2f));
    indicator.setColour (Indicator::buttonBottomColourId, juce::Colour (present ? 0xff008000 : 0xff202020));
    indicator.setColour (juce::TextButton::textColourOffId, juce::Colour (present ? 0xff000000 : 0xffaeaeae));
    indicator.setButtonText (rateText (hz));
}

void Adapter::refresh()
{
    auto* d = device();
    // Without a device the controls keep what they last showed.
    if (d == nullptr)
        return;

    const int source = d->GetClockSource();
    // Source 4 takes its name from the button, which may carry the card's name instead of the
    // general one.
    if (source >= 0 && source < 5)
        currentSourceIndicator.setButtonText (source == 4 ? preferredClockButtons[4].getButtonText() : clockName (source));
    else
        currentSourceIndicator.setButtonText ("Unknown");
    showLockStatus (*d, source, d->GetSynchroLock());

    // The last two indicators cross over: indicator 3 shows device rate 4, and indicator 4 shows
    // device rate 3. Rate 4 counts only while the adapter status reports ADAT input; otherwise 0
    // is passed and the indicator reads "Not Present".
    const bool adatIn = d->GetAdapterStatus().adatIn;
    showRate (rateIndicators[0], d->GetMeasuredRate (0));
    showRate (rateIndicators[1], d->GetMeasuredRate (1));
    showRate (rateIndicators[2], d->GetMeasuredRate (2));
    showRate (rateIndicators[3], adatIn ? d->GetMeasuredRate (4) : 0);
    showRate (rateIndicators[4], d->GetMeasuredRate (3));

    synchroLock->refresh();
    preferredClock->refresh();
    lineInTrim->refresh();
    lineOutTrim->refresh();
    opticalOut->refresh();
    digitalIn->refresh();
    srcMode->refresh();

    swapABButton.setVisible (d->OffersSwapAB());
}

// Updates the bar only when something changed. With SynchroLock off and a source other than 0 it
// reads "Disabled"; source 0 shows the real lock status even with SynchroLock off.
void Adapter::showLockStatus (CMidiDevice& d, int source, bool lock)
{
    if (! lock && source != 0)
    {
        if (! showingDisabled)
        {
            setLockStatus ("Disabled", 0xff2f2f2f, 0xff202020, 0.9999);
            showingDisabled = true;
        }
        return;
    }

    const auto status = d.GetAdapterStatus();
    // Leaving "Disabled" must redraw even if the raw status equals the last one shown, or the bar
    // would keep the old text.
    if (status.raw == lastLockStatus && ! showingDisabled)
        return;
    lastLockStatus = status.raw;
    showingDisabled = false;

    if (status.locked)
        setLockStatus ("Locked", 0xff008000, 0xff00ff00, 0.9999);
    else if (status.outOfRange)
        setLockStatus ("Range", 0xff8b0000, 0xffff0000, 0.0);
    else // while locking the bar rises with each stage; between stages it stays where it was
        setLockStatus ("Working", 0xffb8860b, 0xffffff00,
                       status.lockProgress > 0 ? 0.2 * status.lockProgress : lockStatusBar.getTargetProportion());
}

void Adapter::setLockStatus (const juce::String& text, juce::uint32 background, juce::uint32 foreground, double proportion)
{
    // Kept beside the bar so that getLockStatusText() can report it.
    lockStatusText = text;
    lockStatusBar.show (proportion, text, juce::Colour (background), juce::Colour (foreground));
}

void Adapter::showSrcMode (bool on)
{
    srcModeButton.setButtonText (on ? "On" : "Off");
    srcModeButton.setToggleState (on, juce::dontSendNotification);
}

void Adapter::buttonClicked (juce::Button* button)
{
    // Swap A/B is a device command, not a value the converter keeps.
    if (button != &swapABButton)
        return;
    // The new state is worked out and set here, so the button must not also toggle itself on a
    // click.
    const bool on = ! button->getToggleState();
    button->setToggleState (on, juce::dontSendNotification);
    if (auto* d = device())
        d->SetSwapAB (on);
}

// Called by the attachment inside its open gesture, so the write below belongs to that gesture.
void Adapter::chooseDigitalInput (int index)
{
    // An input this converter does not have is refused: the box goes back to the device's.
    auto* d = device();
    if (d == nullptr)
        return;
    if (! d->IsDigitalInputAvailable (index))
        digitalIn->showDevice();
    else
        digitalIn->write ({ index & 3 });
}
