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
