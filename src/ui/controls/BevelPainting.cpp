/*
 * Paints a button frame and its gradient face as two separate steps that meet without overlapping:
 * the frame keeps to the outer two pixels on each side, and the face fills what is inside.
 */
#include "BevelPainting.h"

namespace tavo
{
void paintBevel (juce::Graphics& g, int w, int h, juce::Colour bevelTop, juce::Colour bevelSide)
{
    // Line ends are exclusive, so the lines stop short of the corners, which the small rectangles
    // below fill; the four outermost corner pixels stay unpainted.
    const auto right = (float) (w - 2), bottom = (float) (h - 2);

    g.setColour (juce::Colour (0xff222222));
    g.drawHorizontalLine (0, 2.0f, right);
    g.drawVerticalLine (0, 2.0f, bottom);
    g.drawVerticalLine (w - 1, 2.0f, bottom);

    g.setColour (juce::Colour (0xff181818));
    g.drawHorizontalLine (h - 1, 2.0f, right);

    g.setColour (bevelTop);
    g.drawHorizontalLine (1, 2.0f, right);

    g.setColour (bevelSide);
    g.drawVerticalLine (1, 2.0f, bottom);
    g.drawVerticalLine (w - 2, 2.0f, bottom);
    g.drawHorizontalLine (h - 2, 2.0f, right);

    g.setColour (juce::Colour (0xff303030));
    g.fillRect (1, 0, 1, 1);
    g.fillRect (0, 1, 2, 1);
    g.fillRect (w - 2, 0, 1, 1);
    g.fillRect (w - 2, 1, 2, 1);
    g.fillRect (0, h - 2, 2, 1);
    g.fillRect (1, h - 1, 1, 1);
    g.fillRect (w - 2, h - 2, 2, 1);
    g.fillRect (w - 2, h - 1, 1, 1);
}

void paintBevelFace (juce::Graphics& g, int w, int h, juce::Colour top, juce::Colour bottom)
{
    // With h = 20 the face covers rows 2 to 17.
    g.setGradientFill (juce::ColourGradient (top, 2.0f, 2.0f, bottom, 2.0f, (float) (h - 4), false));
    g.fillRect (2, 2, w - 4, h - 4);
}
} // namespace tavo
