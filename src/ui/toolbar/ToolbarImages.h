#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A PNG compiled into the program, by its file name; an invalid image when there is none. */
juce::Image toolbarImage (const juce::String& fileName);

/** Gives an image button its one image: rescaled to the button keeping proportions, no separate
    hover or pressed image, the button not resized. An invalid image clears it. */
void setButtonImage (juce::ImageButton& button, const juce::Image& image);
