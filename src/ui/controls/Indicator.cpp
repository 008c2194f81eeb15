/*
 * Paints a framed label whose look depends on the toggle state alone; the hover and pressed flags
 * are ignored. The constructor sets default colours on the component, and painting looks them up
 * again each time, so an owner can recolour a label later.
 */
#include "Indicator.h"

#include "SharedBoldFont.h"

Indicator::Indicator (const juce::String& buttonName, const juce::String& toolTip)
    : juce::TextButton (buttonName, toolTip)
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2f2f2f));
    setColour (buttonBottomColourId, juce::Colour (0xff202020));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00ff00));
    setColour (buttonOnBottomColourId, juce::Colour (0xff008000));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
}

void Indicator::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth(), h = getHeight();
    const bool on = getToggleState();

    // Black goes down first because the later strokes leave gaps where it must show as the outer
    // frame.
    g.fillAll (juce::Colour (0xff000000));

    g.setColour (juce::Colour (0xff464646));
    g.drawHorizontalLine (1, 1.0f, (float) (w - 1));

    g.setColour (juce::Colour (0xff2c2c2c));
    g.drawVerticalLine (1, 2.0f, (float) (h - 2));
    g.drawVerticalLine (w - 2, 2.0f, (float) (h - 2));
    g.drawHorizontalLine (h - 3, 1.0f, (float) (w - 1));

    g.setGradientFill (juce::ColourGradient (findColour (on ? buttonOnColourId : buttonColourId), 2.0f, 2.0f,
                                             findColour (on ? buttonOnBottomColourId : buttonBottomColourId),
                                             2.0f, (float) (h - 4), false));
    // With h = 20 the face fills rows 2 to 16, the shading line is row 17, row 18 stays black and
    // the light line is row 19.
    g.fillRect (2, 2, w - 4, h - 5);

    g.setColour (juce::Colour (0xff4e4e4e));
    g.drawHorizontalLine (h - 1, 0.0f, (float) w);

    g.setColour (findColour (on ? textColourOnId : textColourOffId));
    drawFittedLabel (g, getButtonText(), { 2, 2, w - 4, h - 6 }, getSharedBoldFont());
}
