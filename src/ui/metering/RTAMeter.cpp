/*
 * Converts a band's linear level into a row counted from the top, so a smaller row means a louder
 * band, and draws the bar and peak marker from such rows. resized sets the scale, setLevel moves
 * bar and marker once per update and marks the changed area, and paint draws what is stored.
 */
#include "ui/metering/RTAMeter.h"

#include <cmath>

namespace
{
constexpr int holdUpdates = 125;
const juce::Colour background (0xff004000);

/** The gradient every band shares, made once for the height of the first band sized. */
const juce::ColourGradient& sharedGradient (int height)
{
    static const juce::ColourGradient gradient = [height]
    {
        juce::ColourGradient g (juce::Colour (0xffff0000), 0.0f, 0.0f, juce::Colour (0xff0000ff), 0.0f, (float) height, false);
        g.addColour (1.0 / 3.0, juce::Colour (0xffd0d000));
        g.addColour (2.0 / 3.0, juce::Colour (0xff008000));
        return g;
    }();
    return gradient;
}
} // namespace

RTAMeter::RTAMeter()
{
    setOpaque (true);
}

void RTAMeter::resized()
{
    rows = getHeight() / 2;
    dbPerRow = rows > 0 ? 48.0f / (float) rows : 0.0f;
    level = previous = rows;
    peak = rows + 1;
    sharedGradient (getHeight());
}

void RTAMeter::setLevel (juce::uint32 newLevel)
{
    if (rows == 0)
        return;

    // The constant is 20 * log10 (0x7FFFF), so full scale is 0 dB below. With 96 rows of 0.5 dB,
    // half scale is about 6.02 dB below and lands in row 12.
    const double below = newLevel == 0 ? 48.0 : 114.391396 - 20.0 * std::log10 ((double) newLevel);
    int c = below >= 48.0 ? rows : juce::jlimit (0, rows, (int) (below / dbPerRow));

    // Compared before the fall is limited, so the marker follows the signal and not the decaying
    // bar.
    if (peak >= c)
    {
        peak = c;
        holdCount = 0;
    }
    else if (ballistics->autoReset)
        ++holdCount;

    if (c > previous)
        c = previous + juce::jmin (c - previous, ballistics->decayRate);
    level = c;

    if (holdCount > holdUpdates)
    {
        if (++peak >= rows)
        {
            peak = rows;
            holdCount = 0;
            invalidate ({ 0, getHeight() - 8, getWidth(), 8 });
        }
    }

    if (level != previous || peak < rows)
    {
        const int top = 2 * juce::jmin (juce::jmax (peak - 6, 0), rows);
        invalidate ({ 0, top, getWidth(), 2 * juce::jmax (previous, level) - top + 2 });
    }
    previous = level;
}

void RTAMeter::resetPeak()
{
    const int old = peak;
    peak = level;
    // Starting past the hold lets the marker fall at the next update if that level is lower, even
    // with auto-reset off.
    holdCount = holdUpdates + 1;
    invalidate ({ 0, 2 * juce::jmin (old, rows), getWidth(), 2 });
}

void RTAMeter::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (background);
    g.fillRect (0, 0, w, h);

    g.setGradientFill (sharedGradient (h));
    if (peak < rows)
        g.fillRect (0, 2 * peak, w, 1);
    g.fillRect (0, 2 * level, w, h - 2 * level);
}
