#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavo::imagegen
{
/** A 3 x 5 pixel font drawn with whole-pixel rectangles, so that small labels stay crisp and the
    images come out the same on every machine whatever fonts it has installed.
    Knows the digits, '.', 'k', '+', '-', 'd', 'B', 'L' and 'R'. */
namespace pixelFont
{
    /** Width in pixels of the text at the given scale (one scaled pixel between glyphs). */
    int textWidth (const juce::String& text, int scale = 1);

    /** Draws the text with its top-left corner at (x, y) in the current colour. */
    void drawText (juce::Graphics& g, const juce::String& text, int x, int y, int scale = 1);

    /** Draws the text centred horizontally on centreX. */
    void drawTextCentred (juce::Graphics& g, const juce::String& text, int centreX, int y, int scale = 1);

    constexpr int glyphHeight = 5;
} // namespace pixelFont
} // namespace tavo::imagegen
