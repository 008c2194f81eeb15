/*
 * Builds, lays out, refreshes and paints the panel of output strips. Strip s belongs to pair p = s
 * / 2, with the even strip on the left, and out::channel maps strips to device channels. The
 * constructor builds each strip and binds its controls to device values through attachments; pair
 * buttons report through the listener by tag. refresh() copies the device's flags into members,
 * and when one changes applyLayout() uses isPairWanted(), placePair() and showPair() to pack the
 * wanted pairs from the left. Pairs that are not wanted keep their controls and are only hidden.
 */
#include "ui/routing/MonitorSourceOutputs.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/HardwareMenuCodes.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/MonitorSourceInputs.h"
#include "ui/routing/RoutingStrip.h"

using namespace tavo::routing;
namespace out = tavo::routing::outputs;

namespace
{
// Top of the name row with both assignment rows in view, its top without group support, and the
// height given up for each hidden row.
constexpr int nameRowWithGroups = 303, nameRowWithoutGroups = 263, assignmentRowHeight = 19;

// The switch is toggled on for analog, so the blue set shows while the pair is digital and the
// light grey set while it is analog.
void setAnalogColours (VarkButton& b)
{
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff205e7b));
    b.setColour (VarkButton::buttonBottomColourId, juce::Colour (0xff194c64));
    b.setColour (VarkButton::bevelTopColourId, juce::Colour (0xff397390));
    b.setColour (VarkButton::bevelSideColourId, juce::Colour (0xff26576f));
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff92ddff));
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xfff0f0f0));
    b.setColour (VarkButton::buttonOnBottomColourId, juce::Colour (0xffa0a0a0));
    b.setColour (VarkButton::bevelTopOnColourId, juce::Colour (0xffffffff));
    b.setColour (VarkButton::bevelSideOnColourId, juce::Colour (0xffa0a0a0));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));
}
} // namespace

MonitorSourceOutputs::MonitorSourceOutputs (MonitorSource& pageOwner) : owner (pageOwner)
{
    // Installed before the strips are built, because building a pair with an analog switch already
    // calls setAnalog(), which links that pair.
    links.staysLinked = [this] (int p) { return analog[(size_t) p]; };
    xbayShown = owner.isXBayShown();
    if (auto* device = owner.getDevice())
        groupsSupported = device->SupportsOutputGroups();
    setWantsKeyboardFocus (true);

    for (int s = 0; s < stripCount; ++s)
        buildStrip (s);

    // The first pair is marked by hand: selectPair (0) would return at once, as selectedPair
    // already is 0.
    pairs[0].name.setToggleState (true, juce::dontSendNotification);
    strips[0].fader.setSelected (true);
    strips[1].fader.setSelected (true);
    applyLayout();
    // Until this is set, refresh() leaves volumes, mutes, dims and group buttons alone.
    listenerIdle = true;
}

MonitorSourceOutputs::~MonitorSourceOutputs()
{
    // Group and analog buttons exist only on some pairs, hence the null test. The casts give the
    // list a single element type.
    for (auto& pair : pairs)
        for (juce::Button* b : { (juce::Button*) &pair.link, (juce::Button*) &pair.name, (juce::Button*) pair.groupA.get(),
                                 (juce::Button*) pair.groupB.get(), (juce::Button*) pair.analogSwitch.get() })
            if (b != nullptr)
                b->removeListener (this);
}

void MonitorSourceOutputs::buildStrip (int s)
{
    // The horizontal positions set here are provisional, since the constructor ends with
    // applyLayout(), which moves every pair to its column. The sizes do stay, because placePair()
    // sets only top-left corners.
    auto& strip = strips[(size_t) s];
    const int p = s / 2;
    const bool left = (s & 1) == 0;
    const int x0 = s < 12 ? stripWidth * s : stripWidth * s - pairWidth;

    strip.readout.setBounds (x0 + 6, 6, 40, 19);
    strip.readout.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (strip.readout);

    if (out::hasMeter (p))
    {
        strip.meter = std::make_unique<LevelMeter>();
        strip.meter->setBounds (x0 + 6, 29, 14, 152);
        strip.meter->setExplicitFocusOrder (s);
        addAndMakeVisible (*strip.meter);
    }

    // Every fader starts with the digital range; setAnalog() widens it for a pair that is on the
    // attenuator. Group masters have no meter-side offset of 24 but 15, and placePair() repeats
    // both figures.
    setupFader (strip.fader, { x0 + (out::isGroupPair (p) ? 15 : 24), 26, 24, 177 }, -72.0, 0.0, true);
    const int ch = out::channel[(size_t) s];
    // Bound to the digital volume first. For a pair with an analog switch, setAnalog() points the
    // same attachment at another value later.
    strip.volume = std::make_unique<tavo::attachments::FaderAttachment> (strip.fader, tavo::values::outputValue (tavo::values::Family::outputVolume, ch),
                                                                         deviceSource());
    strip.volume->onMove = [this, s] (double value) { faderMoved (s, value); };
    // Holding the strip by reference is sound because strips is a fixed array member, so its
    // elements never move during the panel's life.
    strip.volume->onDragStart = [this, &strip] { dragging = &strip.fader; };
    // Forgetting onlySelecting here lets the next drag on the same fader change the level; the
    // drag that selected the pair does not.
    strip.volume->onDragEnd = [this] {
        dragging = nullptr;
        onlySelecting = nullptr;
    };
    strip.volume->onShow = [&strip] (tavo::values::Value v) { strip.readout.setButtonText (readoutText (v.number)); };
    addAndMakeVisible (strip.fader);

    if (out::hasDim (p))
    {
        strip.dim = std::make_unique<VarkButton> ("Dim");
        strip.dim->setBounds (x0 + 3 + (left ? 1 : 0), 224, 44, 18);
        // A click does not flip the button by itself: stripToggled() sets the new state on every
        // strip the gesture reaches.
        strip.dim->setClickingTogglesState (false);
        keepFocusOff (*strip.dim);
        strip.dimmed = std::make_unique<tavo::attachments::ToggleAttachment> (*strip.dim, tavo::values::outputValue (tavo::values::Family::outputDim, ch),
                                                                             deviceSource());
        strip.dimmed->onToggle = [this, s] (bool on) { stripToggled (s, true, on); };
        addAndMakeVisible (*strip.dim);
    }

    strip.mute.setBounds (x0 + (left ? 4 : 14), 243, 33, 18);
    strip.mute.setClickingTogglesState (false);
    keepFocusOff (strip.mute);
    strip.muted = std::make_unique<tavo::attachments::ToggleAttachment> (strip.mute, tavo::values::outputValue (tavo::values::Family::outputMute, ch),
                                                                        deviceSource());
    strip.muted->onToggle = [this, s] (bool on) { stripToggled (s, false, on); };
    addAndMakeVisible (strip.mute);

    // Done on the right strip only, so that it runs once per pair and after both strips have their
    // volume attachments, which setAnalog() dereferences. The right strip's x0 is also the middle
    // that the pair's buttons are placed around.
    if (! left)
        buildPairButtons (p, x0);
}

void MonitorSourceOutputs::buildPairButtons (int p, int x0)
{
    auto& pair = pairs[(size_t) p];

    if (out::hasAnalogSwitch (p))
    {
        pair.analogSwitch = std::make_unique<VarkButton> ("Analog");
        setAnalogColours (*pair.analogSwitch);
        pair.analogSwitch->setBounds (x0 - 45, 204, 93, 18);
        pair.analogSwitch->setClickingTogglesState (false);
        // A tag is the kind's base plus the pair index; buttonClicked() takes the two apart again.
        setButtonTag (*pair.analogSwitch, tagAnalog + p);
        keepFocusOff (*pair.analogSwitch);
        pair.analogSwitch->addListener (this);
        addAndMakeVisible (*pair.analogSwitch);
        // Must follow the creation of the switch, since setAnalog() does nothing for a pair
        // without one.
        setAnalog (p, true);
    }

    setupLinkButton (pair.link, true);
    links.attach (p, pair.link);
    pair.link.setBounds (x0 - 10, 243, 23, 18);
    setButtonTag (pair.link, tagLink + p);
    pair.link.addListener (this);
    addAndMakeVisible (pair.link);

    // Every assignable pair gets its group buttons; they show only while the device has groups.
    if (p <= out::lastAssignablePair)
    {
        // Both buttons are always created together, so elsewhere a non-null groupA also vouches
        // for groupB.
        pair.groupA = std::make_unique<VarkButton> ("Group A");
        pair.groupB = std::make_unique<VarkButton> ("Group B");
        int tag = tagGroupA;
        for (auto* b : { pair.groupA.get(), pair.groupB.get() })
        {
            b->setSize (91, 18);
            b->setClickingTogglesState (false);
            setButtonTag (*b, tag + p);
            keepFocusOff (*b);
            b->addListener (this);
            // Added hidden; showPair() decides when they appear.
            addChildComponent (*b);
            tag = tagGroupB;
        }
    }

    pair.name.setButtonText (out::name (p));
    // One radio group over all names: switching one on switches the previous one off, which
    // selectPair() relies on.
    pair.name.setRadioGroupId (1);
    pair.name.setClickingTogglesState (false);
    pair.name.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffaeaeae));
    pair.name.setBounds (x0 - 45, nameRowY, 93, 22);
    if (p == out::coaxPair)
        pair.name.setTooltip ("Source routing shared with ADAT Out 3+4");
    else if (p == out::adat34Pair)
        pair.name.setTooltip ("Source routing shared with SPDIF Coax");
    setButtonTag (pair.name, tagName + p);
    keepFocusOff (pair.name);
    pair.name.addListener (this);
    addAndMakeVisible (pair.name);
}

bool MonitorSourceOutputs::isPairWanted (int p) const
{
    // Answers from the cached flags, not from the device, so the flags must be updated before
    // applyLayout() runs. SPDIF Opt and the ADAT pairs exclude each other through adatOutMode. The
    // range tests are half-open: each ends just before the first pair of the next block.
    if (p == out::phonesPair)
        return phonesShown;
    if (p == out::opticalPair)
        return ! adatOutMode;
    if (p >= out::firstAdatPair && p < out::firstRecordPair)
        return adatOutMode;
    if (p >= out::firstRecordPair && p < out::firstRecord16Pair)
        return xbayShown;
    if (p >= out::firstRecord16Pair && p < out::groupAPair)
        return xbayShown && play16;
    if (p == out::groupAPair)
        return (groupFlags & tavo::groupAEnabledBit) != 0;
    if (p == out::groupBPair)
        return (groupFlags & tavo::groupsABEnabledBit) != 0;
    return true;
}

bool MonitorSourceOutputs::groupAButtonsShown() const { return (groupFlags & tavo::groupAEnabledBit) != 0; }

// Compares the whole flag byte, whereas the Group B master pair needs only its bit. With some
// other byte that contains the bit, the master can be shown without this row.
bool MonitorSourceOutputs::groupBButtonsShown() const { return groupFlags == tavo::outputGroupsAB; }

void MonitorSourceOutputs::placePair (int p, int column)
{
    // Hidden pairs are placed too, in the column the next shown pair will take.
    columns[(size_t) p] = column;
    const int leftX = pairWidth * column, rightX = leftX + stripWidth;
    const int faderOffset = out::isGroupPair (p) ? 15 : 24;
    // The offsets repeat those of buildStrip() and buildPairButtons(). A control moved there must
    // be moved here as well, or the first layout puts it back.
    for (int s = 2 * p; s <= 2 * p + 1; ++s)
    {
        auto& strip = strips[(size_t) s];
        const bool left = (s & 1) == 0;
        const int x0 = left ? leftX : rightX;
        strip.readout.setTopLeftPosition (x0 + 6, 6);
        if (strip.meter != nullptr)
            strip.meter->setTopLeftPosition (x0 + 6, 29);
        strip.fader.setTopLeftPosition (x0 + faderOffset, 26);
        if (strip.dim != nullptr)
            strip.dim->setTopLeftPosition (x0 + 3 + (left ? 1 : 0), 224);
        strip.mute.setTopLeftPosition (x0 + (left ? 4 : 14), 243);
    }

    auto& pair = pairs[(size_t) p];
    if (pair.analogSwitch != nullptr)
        pair.analogSwitch->setTopLeftPosition (rightX - 45, 204);
    pair.link.setTopLeftPosition (rightX - 10, 243);
    if (pair.groupA != nullptr)
    {
        // These two rows are 19 pixels apart, the height applyLayout() takes off the name row for
        // each one hidden.
        pair.groupA->setTopLeftPosition (rightX - 44, 263);
        pair.groupB->setTopLeftPosition (rightX - 44, 282);
    }
    pair.name.setTopLeftPosition (rightX - 45, nameRowY);
}

// Group buttons need more than a shown pair: the device must support groups and the row itself
// must be enabled.
void MonitorSourceOutputs::showPair (int p, bool shown)
{
    for (int s = 2 * p; s <= 2 * p + 1; ++s)
    {
        auto& strip = strips[(size_t) s];
        for (juce::Component* c : { (juce::Component*) strip.meter.get(), (juce::Component*) &strip.readout,
                                    (juce::Component*) &strip.fader, (juce::Component*) strip.dim.get(), (juce::Component*) &strip.mute })
            if (c != nullptr)
                c->setVisible (shown);
    }
    auto& pair = pairs[(size_t) p];
    pair.link.setVisible (shown);
    pair.name.setVisible (shown);
    if (pair.analogSwitch != nullptr)
        pair.analogSwitch->setVisible (shown);
    if (pair.groupA != nullptr)
    {
        pair.groupA->setVisible (shown && groupsSupported && groupAButtonsShown());
        pair.groupB->setVisible (shown && groupsSupported && groupBButtonsShown());
    }
}

void MonitorSourceOutputs::applyLayout()
{
    // Settled before the loop because placePair() reads it. With groups supported the row is at
    // 303 with both assignment rows, 303 - 19 = 284 with one and 303 - 38 = 265 with none; without
    // support it is at 263.
    nameRowY = nameRowWithoutGroups;
    if (groupsSupported)
        nameRowY = nameRowWithGroups - assignmentRowHeight * ((groupAButtonsShown() ? 0 : 1) + (groupBButtonsShown() ? 0 : 1));

    // Only shown pairs advance the column. If pairs 0 and 2 are shown and 1 is not, they take
    // columns 0 and 1, and the hidden pair 1 shares column 1 with pair 2.
    int column = 0;
    for (int p = 0; p < pairCount; ++p)
    {
        const bool shown = isPairWanted (p);
        placePair (p, column);
        showPair (p, shown);
        if (shown)
            ++column;
    }

    // A selected pair that went away hands the selection to a visible pair on the same channels
    // (SPDIF Opt and ADAT Out 1+2), else to the first pair.
    if (! isPairWanted (selectedPair))
    {
        int replacement = 0;
        // The search does not stop at the first match, so the last shown pair on the same channel
        // wins. Group masters are left out because they cannot be selected.
        for (int p = 0; p < out::groupAPair; ++p)
            if (isPairWanted (p) && out::channel[(size_t) (2 * p)] == out::channel[(size_t) (2 * selectedPair)])
                replacement = p;
        selectPair (replacement);
    }

    visibleStrips = 2 * column;
    // The 3 extra pixels hold the closing groove at the right edge.
    const int w = visibleStrips * stripWidth + 3, h = nameRowY + 23 + 1;
    // The owner is asked to lay out again only when the size really changed. The repaint below is
    // unconditional, since pairs can trade places at an unchanged size.
    if (w != getWidth() || h != getHeight())
    {
        setSize (w, h);
        owner.layout();
    }
    repaint();
}

void MonitorSourceOutputs::setXBayShown (bool shown)
{
    // refresh() reads the owner's flag too, so a value set here lasts only while the owner reports
    // the same.
    if (shown != xbayShown)
    {
        xbayShown = shown;
        applyLayout();
    }
}

void MonitorSourceOutputs::setAnalog (int p, bool on)
{
    // Pairs without a switch return here, so their analog flag stays false for good.
    auto* button = pairs[(size_t) p].analogSwitch.get();
    if (button == nullptr)
        return;
    analog[(size_t) p] = on;
    button->setToggleState (on, juce::dontSendNotification);
    button->setButtonText (on ? "Analog" : "Digital");
    if (on)
        links.setLinked (p, true);
    for (int s = 2 * p; s <= 2 * p + 1; ++s)
    {
        // The analog attenuator is one value for the pair; the digital volume one per channel.
        const int ch = out::channel[(size_t) s];
        // The result of analogLevelValue() is dereferenced unchecked: each pair given an analog
        // switch must have an analog level for both of its channels.
        strips[(size_t) s].volume->setValueRef (on ? *tavo::values::analogLevelValue (ch)
                                                   : tavo::values::outputValue (tavo::values::Family::outputVolume, ch));
        auto& fader = strips[(size_t) s].fader;
        // The attenuator's scale runs down to -96 dB, the digital one to -72 dB.
        fader.setRange (on ? -96.0 : -72.0, 0.0, 0.5);
        // Only the digital fader returns to 0 dB on a double click; on the attenuator that would
        // jump to full level.
        fader.setDoubleClickReturnValue (! on, 0.0);
    }
}

void MonitorSourceOutputs::selectPair (int p)
{
    // Rejects group masters and negative indices as well as the current pair, so callers may pass
    // an unchecked index.
    if (! juce::isPositiveAndBelow (p, out::groupAPair) || p == selectedPair)
        return;
    // The old faders are released before selectedPair is overwritten, as it is the only record of
    // which ones they are.
    strips[(size_t) (2 * selectedPair)].fader.setSelected (false);
    strips[(size_t) (2 * selectedPair + 1)].fader.setSelected (false);
    selectedPair = p;
    pairs[(size_t) p].name.setToggleState (true, juce::dontSendNotification);
    strips[(size_t) (2 * p)].fader.setSelected (true);
    strips[(size_t) (2 * p + 1)].fader.setSelected (true);
    // The inputs panel gets the left device channel, not the pair index, so two pairs on the same
    // channels select the same output there.
    owner.getInputsPanel().setSelectedOutput ((juce::uint8) out::channel[(size_t) (2 * p)]);
    repaint();
}

juce::uint32 MonitorSourceOutputs::getLinkMask() const
{
    return links.mask();
}

void MonitorSourceOutputs::setLinkMask (juce::uint32 mask)
{
    // A pair on the analog attenuator has one level for both sides: it stays linked.
    links.setMask (mask);
}

void MonitorSourceOutputs::refresh()
{
    // Works in three stages: meters on every call, layout when a flag changed, and the strips'
    // values only when no gesture is under way. Without a device everything keeps its last state.
    auto* device = owner.getDevice();
    if (device == nullptr)
        return;

    const bool metersOff = device->AreOutputMetersOff();
    for (int s = 0; s < stripCount; ++s)
    {
        auto* meter = strips[(size_t) s].meter.get();
        if (meter == nullptr || ! meter->isVisible())
            continue;
        // Output meters follow the first 32 meter indices: channel 5 is read at 37.
        const int k = 32 + out::channel[(size_t) s];
        meter->setLevel (metersOff ? 0 : device->GetMeterLevel (k));
        meter->setClip (! metersOff && device->IsMeterClipped (k));
    }

    const bool phones = device->HasPhonesOutput(), adatOut = device->IsOpticalOutAdat(), xbay = owner.isXBayShown();
    // Without a USB card the last answer is kept, so its absence alone does not change the layout.
    const bool sixteen = device->HasUsbCard() ? device->UsbCardHas16Channels() : play16;
    const bool groups = device->SupportsOutputGroups();
    const auto enables = (juce::uint8) device->GetOutputGroupEnables();
    // Each flag compared here is copied below; one left out of the copy would trigger a new layout
    // on every refresh.
    if (phones != phonesShown || adatOut != adatOutMode || xbay != xbayShown || sixteen != play16 || groups != groupsSupported
        || enables != groupFlags)
    {
        phonesShown = phones;
        adatOutMode = adatOut;
        xbayShown = xbay;
        play16 = sixteen;
        groupsSupported = groups;
        groupFlags = enables;
        applyLayout();
    }

    // faderMoved() clears listenerIdle while it runs, and a held button means a drag may be in
    // progress. Skipping the strips keeps polled values from competing with the user's move.
    if (! listenerIdle || tavo::routing::mouseButtonHeld())
        return;
    for (int s = 0; s < stripCount; ++s)
        refreshStrip (*device, s);
}

void MonitorSourceOutputs::refreshStrip (const CMidiDevice& device, int s)
{
    auto& strip = strips[(size_t) s];
    const int p = s / 2, ch = out::channel[(size_t) s];

    strip.volume->refresh();
    if (strip.dimmed != nullptr)
        strip.dimmed->refresh();
    strip.muted->refresh();

    auto& pair = pairs[(size_t) p];
    // Assignment belongs to the pair, so it is read once, on the left strip. The device counts
    // groups' members in channel pairs: channel 6 gives 3.
    if ((s & 1) == 0 && pair.groupA != nullptr)
    {
        pair.groupA->setToggleState (device.GetOutputGroup (0, ch / 2), juce::dontSendNotification);
        pair.groupB->setToggleState (device.GetOutputGroup (1, ch / 2), juce::dontSendNotification);
    }
}

tavo::attachments::DeviceSource MonitorSourceOutputs::deviceSource()
{
    // Attachments get a function rather than a pointer, so the owner is asked for its current
    // device each time. It captures this and must not outlive the panel.
    return [this] { return owner.getDevice(); };
}

void MonitorSourceOutputs::paint (juce::Graphics& g)
{
    const auto w = (float) (visibleStrips * stripWidth + 1);
    const int h = getHeight();

    g.setColour (juce::Colour (0xff000000));
    g.drawHorizontalLine (0, 1.0f, w);
    g.setColour (juce::Colour (0xff5a5a5a));
    g.drawHorizontalLine (1, 1.0f, w);
    g.setColour (juce::Colour (0xff4f4f4f));
    g.drawVerticalLine (0, 0.0f, (float) h);

    int x = 0;
    // One groove more than there are shown pairs, so the last closes the right edge. x keeps that
    // position for the full-height line below.
    for (int k = 0; k <= visibleStrips / 2; ++k)
    {
        x = pairWidth * k;
        paintGroove (g, x, 2, h - 2);
    }
    g.setColour (juce::Colour (0xff5a5a5a));
    g.drawVerticalLine (x + 2, 0.0f, (float) h);

    g.setColour (juce::Colour (0xff606060));
    // Takes its position from the name control, so the highlight follows the pair to its column;
    // 93 is the name's width.
    g.fillRect (pairs[(size_t) selectedPair].name.getX(), 2, 93, h - 4);
}
