/*
 * Holds one font for all label drawing, with an equal one built on demand while none exists, and
 * narrows labels that are too wide for their area.
 */
#include "SharedBoldFont.h"

std::unique_ptr<juce::Font> sharedBoldFont;

juce::Font makeDefaultSansSerifFont (const juce::String& style, float height)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), style, height);
}

void createSharedBoldFont()
{
    sharedBoldFont = std::make_unique<juce::Font> (makeDefaultSansSerifFont ("Bold", 14.0f));
}

void destroySharedBoldFont()
{
    sharedBoldFont.reset();
}

juce::Font getSharedBoldFont()
{
    if (sharedBoldFont != nullptr)
        return *sharedBoldFont;

    return makeDefaultSansSerifFont ("Bold", 14.0f);
}

void drawFittedLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Font font)
{
    const float room = (float) area.getWidth() - 4.0f;
    const float width = font.getStringWidthFloat (text);
    // In an area 60 wide the room is 56: text 70 wide is scaled to 0.8, while text 100 wide would
    // need 0.56 and stops at 0.7. The font is a copy, so the caller's stays as it was.
    if (width > room && room > 0.0f)
        font.setHorizontalScale (font.getHorizontalScale() * juce::jmax (minimumLabelScale, room / width));
    g.setFont (font);
    g.drawText (text, area, juce::Justification::centred, true);
}
