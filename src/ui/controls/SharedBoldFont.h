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
