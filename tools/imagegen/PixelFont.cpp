/*
 * Draws short labels from a table of glyphs, one filled rectangle per lit pixel. Measuring and
 * drawing look glyphs up the same way and use the same advance, glyph width plus one column, times
 * the scale. The two have to stay in step, because centring relies on the measured width.
 */
#include "PixelFont.h"

namespace tavo::imagegen::pixelFont
{
namespace
{
    struct Glyph
    {
        juce::juce_wchar character;
        // A new glyph needs all of its rows: a shorter list leaves null pointers, and the drawing
        // loop reads every row.
        const char* rows[glyphHeight];
    };

    // '#' is a lit pixel. Every row of a glyph has the glyph's width.
    const Glyph glyphs[] = {
        { '0', { "###", "#.#", "#.#", "#.#", "###" } },
        { '1', { ".#.", "##.", ".#.", ".#.", "###" } },
        { '2', { "###", "..#", "###", "#..", "###" } },
        { '3', { "###", "..#", ".##", "..#", "###" } },
        { '4', { "#.#", "#.#", "###", "..#", "..#" } },
        { '5', { "###", "#..", "###", "..#", "###" } },
        { '6', { "###", "#..", "###", "#.#", "###" } },
        { '7', { "###", "..#", "..#", ".#.", ".#." } },
        { '8', { "###", "#.#", "###", "#.#", "###" } },
        { '9', { "###", "#.#", "###", "..#", "###" } },
        { '.', { ".", ".", ".", ".", "#" } },
        { 'k', { "#..", "#.#", "##.", "#.#", "#.#" } },
        { '+', { "...", ".#.", "###", ".#.", "..." } },
        { '-', { "...", "...", "###", "...", "..." } },
        { 'd', { "..#", "..#", "###", "#.#", "###" } },
        { 'B', { "##.", "#.#", "##.", "#.#", "##." } },
        { 'L', { "#..", "#..", "#..", "#..", "###" } },
        { 'R', { "##.", "#.#", "##.", "#.#", "#.#" } },
    };

    const Glyph& glyphFor (juce::juce_wchar c)
    {
        for (auto& glyph : glyphs)
            if (glyph.character == c)
                return glyph;

        jassertfalse; // a character this font does not know
        // Where assertions are off, an unknown character shows up as the first entry, '0'.
        return glyphs[0];
    }

    // The first row stands for the whole glyph, which lets '.' be one column wide while the others
    // take three.
    int glyphWidth (const Glyph& glyph) { return (int) std::strlen (glyph.rows[0]); }
} // namespace

int textWidth (const juce::String& text, int scale)
{
    int width = 0;

    for (auto c : text)
        width += (glyphWidth (glyphFor (c)) + 1) * scale;

    // Takes off the gap after the last glyph: "+3" at scale 3 is 2 * 12 - 3 = 21. The clamp makes
    // an empty text 0 wide instead of negative.
    return juce::jmax (0, width - scale);
}

void drawText (juce::Graphics& g, const juce::String& text, int x, int y, int scale)
{
    for (auto c : text)
    {
        auto& glyph = glyphFor (c);

        for (int row = 0; row < glyphHeight; ++row)
            for (int col = 0; col < glyphWidth (glyph); ++col)
                if (glyph.rows[row][col] == '#')
                    g.fillRect (x + col * scale, y + row * scale, scale, scale);

        // x is a by-value parameter and serves as the pen position.
        x += (glyphWidth (glyph) + 1) * scale;
    }
}

void drawTextCentred (juce::Graphics& g, const juce::String& text, int centreX, int y, int scale)
{
    // With an odd width centreX is the middle pixel: 21 pixels around 20 cover 10 to 30. An even
    // width reaches one pixel further to the left.
    drawText (g, text, centreX - textWidth (text, scale) / 2, y, scale);
}
} // namespace tavo::imagegen::pixelFont
