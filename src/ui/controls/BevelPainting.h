#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavo
{
/** The bevelled frame shared by the push buttons and the combo box: dark outer lines, a top
    highlight and side shading in the given colours, and softened corners. The face is left to the
    caller. */
void paintBevel (juce::Graphics& g, int w, int h, juce::Colour bevelTop, juce::Colour bevelSide);

/** Fills the face (2, 2, w - 4, h - 4) with a vertical gradient from top (at y 2) to bottom (at y h - 4). */
void paintBevelFace (juce::Graphics& g, int w, int h, juce::Colour top, juce::Colour bottom);
} // namespace tavo
