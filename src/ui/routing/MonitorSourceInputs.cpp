/*
 * Builds all source strips once and afterwards only moves, shows or hides them as the device's
 * ports and the expansion card require. Each strip's fader and knob are bound to the same mix
 * value, that of its source into the selected output pair, and its mute to one side of that pair.
 * refresh carries device state into the controls and starts a new layout when a port flag changes;
 * user moves leave through the attachments' callbacks. A width change runs the page's layout,
 * which calls back into this panel, so new flags must be stored before applyLayout runs.
 */
#include "ui/routing/MonitorSourceInputs.h"

#include "BinaryData.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/values/PanLaw.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/RoutingStrip.h"

using namespace tavo::routing;
namespace in = tavo::routing::inputs;

namespace
{
// Counted in pairs from the panel's left edge, not in strips or pixels; placePair does the
// scaling.
struct Columns
{
    int adat, play;
};

/** Columns of "ADAT In 1+2" and "Play 01+02": they sit above "ADAT Out 1+2" (or right after
    Digital In while the optical port is no ADAT port) and "Record 01+02" of the outputs panel,
    and never overlap the ADAT In pairs. */
Columns columnsFor (bool phones, bool adatOut, bool adatIn)
{
    const int outputsBeforeOptical = 4 + (phones ? 1 : 0); // Line Out, Monitor Out, [Phones], AES Out, SPDIF Coax
    const int adat = adatOut ? outputsBeforeOptical : 2;
    int play = outputsBeforeOptical + (adatOut ? 4 : 1);
    // Matters only without phones and ADAT out: Play would start at column 5, but the ADAT In
    // pairs fill columns 2 to 5, so it moves to 6.
    if (adatIn)
        play = juce::jmax (play, adat + 4);
    return { adat, play };
}
} // namespace

MonitorSourceInputs::MonitorSourceInputs (MonitorSource& pageOwner) : owner (pageOwner)
{
    xbayShown = owner.isXBayShown();
    for (int s = 0; s < stripCount; ++s)
        buildStrip (s);
    // The zero width makes applyLayout set a size even if the strip count and gap match their
    // initial values. The page ignores the layout call this causes, as it is still being built.
    setSize (0, panelHeight);
    applyLayout();
}

MonitorSourceInputs::~MonitorSourceInputs()
{
    for (auto& pair : pairs)
        pair.link.removeListener (this);
}

void MonitorSourceInputs::buildStrip (int s)
{
    auto& strip = strips[(size_t) s];
    const int x0 = stripWidth * s;

    strip.pan.setImages (juce::ImageCache::getFromMemory (BinaryData::PannerKnob_png, BinaryData::PannerKnob_pngSize),
                         juce::ImageCache::getFromMemory (BinaryData::PannerBackground_png, BinaryData::PannerBackground_pngSize));
    strip.pan.setRange (-128.0, 128.0, 1.0);
    strip.pan.setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    strip.pan.setDoubleClickReturnValue (true, 0.0);
    strip.pan.setBounds (x0 + 11, 6, 33, 36);
    keepFocusOff (strip.pan);

    strip.readout.setBounds (x0 + 6, 43, 40, 19);
    strip.readout.setInterceptsMouseClicks (false, false);
    strip.meter.setBounds (x0 + 6, 66, 14, 152);
    strip.meter.setExplicitFocusOrder (s);

    setupFader (strip.fader, { x0 + 24, 63, 24, 177 }, -60.0, 12.0, true);

    // The right strip's mute starts 14 pixels in because the link button reaches 13 pixels into
    // that strip.
    strip.mute.setBounds (x0 + ((s & 1) == 0 ? 4 : 14), 241, 33, 18);
    strip.mute.setClickingTogglesState (false);
    keepFocusOff (strip.mute);

    for (juce::Component* c : { (juce::Component*) &strip.pan, (juce::Component*) &strip.readout, (juce::Component*) &strip.meter,
                                (juce::Component*) &strip.fader, (juce::Component*) &strip.mute })
        addAndMakeVisible (c);
    // Looks the device up at each use instead of keeping a pointer, since the page may have none.
    auto device = [this] { return owner.getDevice(); };
    const int k = in::source[(size_t) s];
    strip.gain = std::make_unique<tavo::attachments::FaderAttachment> (strip.fader, tavo::values::mixValue (selectedOutput, k), device);
    strip.gain->onMove = [this, s] (double value) { faderMoved (s, value); };
    // Only the gain attachment reports the shown mix; one report covers both readout and pan
    // tooltip, because level and pan are parts of the same value.
    strip.gain->onShow = [this, s] (tavo::values::Value mix) { showMix (s, mix); };
    strip.balance = std::make_unique<tavo::attachments::KnobAttachment> (strip.pan, tavo::values::mixValue (selectedOutput, k), device);
    strip.balance->onMove = [this, s] (double value) { panMoved (s, value); };
    strip.muted = std::make_unique<tavo::attachments::ToggleAttachment> (strip.mute, tavo::values::mixMuteValue (selectedOutput + (s & 1), k), device);
    strip.muted->onToggle = [this, s] (bool on) { muteClicked (s, on); };

    if ((s & 1) == 0)
        return;

    // Pair parts are built with the odd strip, so strips 2 and 3 give pair 1 once. Here x0 is the
    // right strip's edge, and the negative offsets centre link and name around the middle of the
    // pair.
    const int p = s / 2;
    auto& pair = pairs[(size_t) p];
    setupLinkButton (pair.link, true);
    links.attach (p, pair.link);
    pair.link.setBounds (x0 - 10, 241, 23, 18);
    setButtonTag (pair.link, tagLink + p);
    pair.link.addListener (this);

    pair.name.setButtonText (in::name (p));
    pair.name.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2f2f2f));
    pair.name.setColour (Indicator::buttonBottomColourId, juce::Colour (0xff202020));
    pair.name.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffaeaeae));
    pair.name.setBounds (x0 - 45, 261, 93, 22);
    pair.name.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (pair.link);
    addAndMakeVisible (pair.name);
}

void MonitorSourceInputs::placePair (int p, int column)
{
    // The offsets repeat those in buildStrip, which also sets the sizes; a change to one must be
    // made in the other.
    const int left = pairWidth * column;
    for (int s = 2 * p; s <= 2 * p + 1; ++s)
    {
        auto& strip = strips[(size_t) s];
        const int x0 = left + stripWidth * (s & 1);
        strip.pan.setTopLeftPosition (x0 + 11, 6);
        strip.readout.setTopLeftPosition (x0 + 6, 43);
        strip.meter.setTopLeftPosition (x0 + 6, 66);
        strip.fader.setTopLeftPosition (x0 + 24, 63);
        strip.mute.setTopLeftPosition (x0 + ((s & 1) == 0 ? 4 : 14), 241);
    }
    pairs[(size_t) p].link.setTopLeftPosition (left + stripWidth - 10, 241);
    pairs[(size_t) p].name.setTopLeftPosition (left + stripWidth - 45, 261);
}

void MonitorSourceInputs::showPair (int p, bool shown)
{
    for (int s = 2 * p; s <= 2 * p + 1; ++s)
    {
        auto& strip = strips[(size_t) s];
        for (juce::Component* c : { (juce::Component*) &strip.pan, (juce::Component*) &strip.readout, (juce::Component*) &strip.meter,
                                    (juce::Component*) &strip.fader, (juce::Component*) &strip.mute })
            c->setVisible (shown);
    }
    pairs[(size_t) p].link.setVisible (shown);
    pairs[(size_t) p].name.setVisible (shown);
}

void MonitorSourceInputs::applyLayout()
{
    const auto columns = columnsFor (phonesShown, adatOutMode, adatInShown);
    for (int p = 0; p < in::pairs; ++p)
    {
        bool shown = true;
        int column = p;
        if (p >= in::firstAdatPair && p < in::firstPlayPair)
        {
            shown = adatInShown;
            column = columns.adat + p - in::firstAdatPair;
        }
        else if (p >= in::firstPlayPair)
        {
            shown = xbayShown && (p < in::firstPlay16Pair || play16);
            column = columns.play + p - in::firstPlayPair;
        }
        // Hidden pairs are placed too, but they may share columns with shown ones, so visibility
        // has to be set along with the position.
        placePair (p, column);
        showPair (p, shown);
    }

    // One gap is enough: when the ADAT In pairs are shown, Play follows them directly. With
    // phones, the card shown and no ADAT in or out, Play starts at column 6 instead of 2, a gap of
    // 8 strips. All 16 Play channels then give 20 visible strips, and the width covers 28.
    int n = stripCount, gap = 0, gapAt = 0;
    if (! adatInShown)
    {
        n -= 8;
        if (xbayShown)
        {
            gapAt = 4;
            gap = 2 * (columns.play - in::firstAdatPair);
        }
    }
    else if (adatOutMode)
    {
        gapAt = 4;
        gap = 2 * (columns.adat - in::firstAdatPair);
    }
    if (! xbayShown)
        n -= 16;
    else if (! play16)
        n -= 8;

    gapPairsAt = gapAt;
    if (n != visibleStrips || gap != gapStrips || getWidth() == 0)
    {
        visibleStrips = n;
        gapStrips = gap;
        setSize ((n + gap) * stripWidth + 3, panelHeight);
        owner.layout();
    }
    repaint();
}

void MonitorSourceInputs::setXBayShown (bool shown)
{
    if (shown != xbayShown)
    {
        // Stored before the layout, because applyLayout can come back here through the page; the
        // equal flag then stops the recursion.
        xbayShown = shown;
        applyLayout();
    }
}

void MonitorSourceInputs::setSelectedOutput (juce::uint8 output)
{
    selectedOutput = output;
    bindStrips();
}

void MonitorSourceInputs::bindStrips()
{
    for (int s = 0; s < stripCount; ++s)
    {
        auto& strip = strips[(size_t) s];
        const int k = in::source[(size_t) s];
        // Level and pan are bound through the pair's left output, which stands for the whole pair.
        strip.gain->setValueRef (tavo::values::mixValue (selectedOutput, k));
        strip.balance->setValueRef (tavo::values::mixValue (selectedOutput, k));
        // A strip's mute button shows its own side of the pair.
        strip.muted->setValueRef (tavo::values::mixMuteValue (selectedOutput + (s & 1), k));
    }
}

void MonitorSourceInputs::refresh()
{
    auto* device = owner.getDevice();
    if (device == nullptr)
        return;

    for (int s = 0; s < stripCount; ++s)
    {
        auto& meter = strips[(size_t) s].meter;
        // Hidden strips are skipped. A pair that appears further down in this call gets its first
        // meter level at the next refresh.
        if (meter.isVisible())
        {
            const int k = in::source[(size_t) s];
            meter.setLevel (device->GetMeterLevel (k));
            meter.setClip (device->IsMeterClipped (k));
        }
    }

    const bool phones = device->HasPhonesOutput(), adatOut = device->IsOpticalOutAdat(), adatIn = device->HasAdatInputs();
    const bool xbay = owner.isXBayShown();
    // Without a card the last known channel count is kept, so the layout does not change for that
    // reason.
    const bool sixteen = device->HasUsbCard() ? device->UsbCardHas16Channels() : play16;
    if (phones != phonesShown || adatOut != adatOutMode || adatIn != adatInShown || xbay != xbayShown || sixteen != play16)
    {
        phonesShown = phones;
        adatOutMode = adatOut;
        adatInShown = adatIn;
        xbayShown = xbay;
        play16 = sixteen;
        applyLayout();
    }

    // Reading the mix back during a drag could move a control away from the user's pointer.
    if (tavo::routing::mouseButtonHeld())
        return;
    for (auto& strip : strips)
    {
        strip.muted->refresh();
        strip.balance->refresh();
        strip.gain->refresh();
    }
}

void MonitorSourceInputs::showMix (int s, tavo::values::Value mix)
{
    auto& strip = strips[(size_t) s];
    if (mix.number <= tavo::values::rowOf (tavo::values::Family::mix).minimum)
    {
        strip.readout.setButtonText ("off");
        return;
    }

    // Centre only when both sides are equal; a pan too small to show still says its side.
    juce::String tip = mix.pan > 0 ? juce::String (mix.pan) + "R" : juce::String (mix.pan) + "L";
    if (mix.pan == 0)
    {
        auto ref = strip.gain->valueRef();
        auto* device = owner.getDevice();
        // ref is a copy, so switching its part leaves the attachment's binding alone. If the pan
        // rounds to 0 but the right gain is higher, the tooltip reads 0R.
        ref.part = tavo::values::Part::left;
        const int left = device != nullptr ? tavo::values::read (ref, *device).number : 0;
        ref.part = tavo::values::Part::right;
        const int right = device != nullptr ? tavo::values::read (ref, *device).number : 0;
        tip = left == right ? juce::String ("Center") : juce::String (0) + (right > left ? "R" : "L");
    }
    if (strip.pan.getTooltip() != tip)
        strip.pan.setTooltip (tip);
    strip.readout.setButtonText (readoutText (mix.number));
}

void MonitorSourceInputs::paint (juce::Graphics& g)
{
    const auto w = (float) ((visibleStrips + gapStrips) * stripWidth + 2);
    const int h = getHeight();

    g.setColour (juce::Colour (0xff000000));
    g.drawHorizontalLine (0, 1.0f, w);
    g.drawHorizontalLine (h - 2, 1.0f, w);
    g.setColour (juce::Colour (0xff5a5a5a));
    g.drawHorizontalLine (1, 1.0f, w);
    g.drawHorizontalLine (h - 1, 1.0f, w);
    g.setColour (juce::Colour (0xff4f4f4f));
    g.drawVerticalLine (0, 0.0f, (float) h);

    // A groove at every pair boundary; a gap left for alignment is one wide column.
    const int last = (visibleStrips + gapStrips) / 2;
    // With the gap after 4 strips and 8 strips wide, boundaries 3 to 5 are skipped, while 2 and 6
    // are drawn as its edges.
    const int gapFrom = gapPairsAt / 2 + 1, gapTo = gapPairsAt / 2 + gapStrips / 2 - 1;
    int x = 0;
    for (int k = 0; k <= last; ++k)
    {
        if (gapStrips > 0 && k >= gapFrom && k <= gapTo)
            continue;
        x = pairWidth * k;
        paintGroove (g, x, 2, h - 2);
    }
    g.setColour (juce::Colour (0xff5a5a5a));
    // x still holds the last groove drawn, so this line closes the right edge, within the 3 extra
    // pixels applyLayout adds to the width.
    g.drawVerticalLine (x + 2, 0.0f, (float) h);
}
