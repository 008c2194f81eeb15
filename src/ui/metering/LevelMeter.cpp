#include "LevelMeter.h"

#include "MeterScale.h"
#include "platform/MillisecondClock.h"

namespace
{
constexpr int clipHoldMilliseconds = 2000;
constexpr int clipCountLimit = 99;
constexpr int markerHoldUpdates = 63;
constexpr int holdCountLimit = 0x7fff;

const juce::Colour black (0xff000000);
const juce::Colour litGreen (0xff00ff00), litYellow (0xffffff00);
const juce::Colour darkGreen (0xff008000), darkYellow (0xff705000);
} // namespace

LevelMeter::LevelMeter()
{
    // The meter paints every pixel it owns and nothing outside its bounds, yet its painting stays
    // clipped: JUCE's software renderer hands an unclipped child the whole window's dirty region,
    // and each one-pixel segment fill would then walk the dirty bands of every other meter too.
}

void LevelMeter::resized()
{
    const int n = juce::jmax (0, (juce::jmax (getWidth(), getHeight()) - segmentTop - 1) / 2);

    segmentCount = n;
    vertical = getWidth() <= getHeight();
    unlitCount = lastDrawnUnlit = peakPos = n;
    yellowZone = n / 5;
    holdCount = 0;
    clipCount = 0;
}

void LevelMeter::setLevel (juce::uint32 level)
{
    if (segmentCount == 0)
        resized();

    const int n = segmentCount;

    if (n == 0)
        return;

    int c = tavo::darkSegmentsForLevel (level, n);

    // Peak hold: count the updates spent below the held peak.
    if (peakPos < c)
        holdCount = juce::jmin (holdCount + 1, holdCountLimit);
    else
    {
        peakPos = c;
        holdCount = 0;
    }

    // Release: the bar falls at most n/30 segments per update; it rises at once.
    if (c > lastDrawnUnlit)
        c = lastDrawnUnlit + juce::jmin (c - lastDrawnUnlit, n / 30);

    unlitCount = c;

    if (c != lastDrawnUnlit || peakPos < n)
    {
        // The band from just above the marker down to the lower of the old and new bar tops.
        // A falling marker that extra repaints have carried below the bar top would make that band
        // empty, and with no repaint the bar would stop moving: the band then also spans the
        // bar change and the marker's next step.
        const int topSegment = juce::jmin (peakPos, c, lastDrawnUnlit) - n / 50;
        int bottomSegment = juce::jmax (c, lastDrawnUnlit);

        if (holdCount >= markerHoldUpdates && peakPos < n)
            bottomSegment = juce::jmax (bottomSegment, juce::jmin (n, peakPos + n / 50 + 1));

        const int top = juce::jmax (0, segmentTop + 2 * topSegment);
        const int bottom = segmentTop + 2 * bottomSegment;

        if (n == 66)
            invalidate ({ 1, top, getWidth() - 2, bottom - top });
        else
            invalidate ({ 0, top, getWidth(), bottom - top });
    }
}

void LevelMeter::setClip (bool clipped)
{
    const auto now = tavo::millisecondCounter();

    if (clipped)
    {
        clipCount = juce::jmin (clipCount + 1, clipCountLimit);
        lastClipTime = now;
        invalidate ({ 2, 2, getWidth() - 4, clipBoxHeight - 5 });
    }

    if (clipCount != 0 && (juce::uint32) (now - lastClipTime) > (juce::uint32) clipHoldMilliseconds)
    {
        clipCount = 0;
        invalidate (getLocalBounds());
    }
}

juce::Colour LevelMeter::segmentColour (int segment, bool lit) const noexcept
{
    const bool green = segment > yellowZone;
    return lit ? (green ? litGreen : litYellow) : (green ? darkGreen : darkYellow);
}

void LevelMeter::fillSegment (juce::Graphics& g, int segment, bool lit)
{
    const auto colour = segmentColour (segment, lit);

    if (colour != currentColour)
    {
        g.setColour (colour);
        currentColour = colour;
    }

    const int w = getWidth();

    if (segmentCount == 66)
        g.fillRect (2, segmentTop + 2 * segment, w - 4, 1);
    else
        g.fillRect (0, segmentTop + 2 * segment, w, 1);
}

void LevelMeter::paintFrame (juce::Graphics& g, int w, int h)
{
    g.setColour (juce::Colour (0xff464646));
    g.fillRect (1, segmentTop - 1, w - 2, 1);
    g.setColour (juce::Colour (0xff2c2c2c));
    g.fillRect (1, segmentTop, 1, h - 20);
    g.fillRect (w - 2, segmentTop, 1, h - 20);
    g.fillRect (1, h - 3, w - 2, 1);
    g.setColour (juce::Colour (0xff4e4e4e));
    g.fillRect (0, h - 1, w, 1);
}

void LevelMeter::paintClipBox (juce::Graphics& g, int w)
{
    g.setColour (juce::Colour (0xff464646));
    g.fillRect (1, 1, w - 2, 1);
    g.setColour (juce::Colour (0xff2c2c2c));
    g.fillRect (1, 2, 1, clipBoxHeight - 4);
    g.fillRect (w - 2, 2, 1, clipBoxHeight - 4);
    g.fillRect (1, clipBoxHeight - 3, w - 2, 1);
    g.setColour (juce::Colour (0xff4e4e4e));
    g.fillRect (0, clipBoxHeight - 1, w, 1);

    const juce::Rectangle<int> interior (2, 2, w - 4, clipBoxHeight - 5);
    const bool clipping = clipCount > 0;
    g.setGradientFill (juce::ColourGradient (juce::Colour (clipping ? 0xfff00000 : 0xff2f2f2f), 0.0f, 2.0f,
                                             juce::Colour (clipping ? 0xff500000 : 0xff202020), 0.0f,
                                             (float) (clipBoxHeight - 4), false));
    g.fillRect (interior);

    if (clipping)
    {
        g.setColour (black);
        g.setFont (juce::Font (10.0f));
        g.drawText (juce::String (clipCount), interior, juce::Justification::centred, true);
    }
}

void LevelMeter::paintPeakMarker (juce::Graphics& g)
{
    const int n = segmentCount;

    if (holdCount < markerHoldUpdates)
    {
        if (peakPos < n)
            fillSegment (g, peakPos, true);
        return;
    }

    // Held long enough: the marker falls one step per repaint. Where it was, the segment gets its
    // own look back (dark above the bar, lit inside it).
    if (peakPos < n)
        fillSegment (g, peakPos, peakPos >= unlitCount);

    peakPos += n / 50;

    if (peakPos >= n)
    {
        peakPos = n;
        holdCount = 0;
    }
    else
    {
        fillSegment (g, peakPos, true);
    }
}

void LevelMeter::paint (juce::Graphics& g)
{
    if (segmentCount == 0)
        resized();

    const int w = getWidth(), h = getHeight(), n = segmentCount;

    g.setColour (black);
    g.fillRect (0, 0, w, h);

    if (n == 66)
        paintFrame (g, w, h);

    currentColour = black;

    if (showClipBox)
        paintClipBox (g, w);

    // Only the segments inside the area being repainted; the others would be clipped away anyway.
    const auto clip = g.getClipBounds();
    const int first = juce::jmax (0, (clip.getY() - segmentTop) / 2);
    const int last = juce::jmin (n - 1, (clip.getBottom() - segmentTop) / 2);

    for (int i = first; i <= last; ++i)
        fillSegment (g, i, i >= unlitCount);

    paintPeakMarker (g);
    lastDrawnUnlit = unlitCount;
}
