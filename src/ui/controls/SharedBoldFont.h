#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** The bold 14-point default sans-serif font that every custom control, toolbar item and dialog
    draws its text with. The main window creates it when it opens and destroys it when it closes;
    it is only touched on the message thread. */
extern std::unique_ptr<juce::Font> sharedBoldFont;

/** Creates the shared font, replacing any earlier one. */
void createSharedBoldFont();

/** Destroys the shared font. */
void destroySharedBoldFont();

/** The shared font, or an equal font when none has been created (controls built outside the
    main window, such as in tests, still draw with the right face). */
juce::Font getSharedBoldFont();

/** A new default sans-serif font of the given style and height. */
juce::Font makeDefaultSansSerifFont (const juce::String& style, float height);

/** The narrowest a label's letters are drawn, as a share of their width. */
constexpr float minimumLabelScale = 0.7f;

/** Draws a one-line label centred in the area with the font, its letters narrowed as far as needed
    (down to minimumLabelScale) so that the whole label shows, with two pixels to spare at each
    side; only a label too long even then ends in an ellipsis. */
void drawFittedLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Font font);
