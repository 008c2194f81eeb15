/*
 * Draws a vertical fader from back to front: slot, scale marks, then the cap image. Marks and cap
 * both get their height from positionFromTop and the same travel, so the cap lines up with the
 * mark of its value. The travel is fixed when the cap image is set, not when painting.
 */
#include "SliderFaderBitmap.h"

SliderFaderBitmap::SliderFaderBitmap()
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox)
{
    setColour (scaleColourId, juce::Colour (0xff676767));
    setColour (scaleSelectedColourId, juce::Colour (0xff1d1d1d));
}

void SliderFaderBitmap::setCapImage (juce::Image cap, int x)
{
    capImage = std::move (cap);
    capX = x;
    capTop = 0.0f;
    // The cap's top edge moves over this distance: a height of 200 and a cap of 40 give 160, so a
    // value halfway up the range puts the top at 80.
    capTravel = (float) (getHeight() - (capImage.isValid() ? capImage.getHeight() : 0));
    capSet = true;
}

void SliderFaderBitmap::setSelected (bool shouldBeSelected)
{
    if (selected != shouldBeSelected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

void SliderFaderBitmap::setValueIfChanged (double newValue, juce::NotificationType notification)
{
    if (getValue() != newValue)
    {
        setValue (newValue, notification);
        repaint();
    }
}

double SliderFaderBitmap::positionFromTop (double value) const
{
    const auto minimum = getMinimum(), maximum = getMaximum();

    // Avoids dividing by a zero range.
    if (maximum <= minimum)
        return 0.5;

    return juce::jlimit (0.0, 1.0, 1.0 - (value - minimum) / (maximum - minimum));
}

void SliderFaderBitmap::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int capH = capImage.isValid() ? capImage.getHeight() : 0;
    // Until a cap is set the marks spread over the whole height, as for a cap of no height.
    const double travel = capSet ? (double) capTravel : (double) h;

    g.setColour (juce::Colour (0xff272727));
    g.fillRect (w / 2 - 1, capH / 2 - 2, 2, h - capH + 1);

    g.setColour (juce::Colour (0xff1d1d1d));
    g.drawRect (w / 2 - 2, capH / 2 - 3, 4, h - capH + 3, 1);

    g.setColour (findColour (selected ? scaleSelectedColourId : scaleColourId));
    const auto minimum = getMinimum(), maximum = getMaximum();

    for (double v = maximum; v >= minimum; v -= 3.0)
    {
        // Half the cap height shifts the mark from the cap's top edge to about its middle.
        const int y = (int) (travel * positionFromTop (v) + capTop) + capH / 2 - 2;
        // Marks count down from the maximum, so a long one appears only where a step lands on a
        // multiple of 12, negative ones included: from 6 the steps are 6, 3, 0, with 0 long.
        const int x0 = ((int) v % 12 == 0) ? 0 : w / 2 - 5;

        // Guards against a long mark of no width when the fader is under 6 pixels wide.
        if (x0 < w / 2 - 2)
            g.fillRect (x0, y, w / 2 - 2 - x0, 1);
    }

    const auto y = (float) (int) (travel * positionFromTop (getValue()) + capTop);

    if (capImage.isValid() && ! g.isClipEmpty())
        g.drawImageTransformed (capImage, juce::AffineTransform::translation ((float) capX, y));
}
