#include "PannerSliderBitmap.h"

PannerSliderBitmap::PannerSliderBitmap()
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
{
}

void PannerSliderBitmap::setImages (juce::Image knob, juce::Image background)
{
    knobImage = std::move (knob);
    backgroundImage = std::move (background);
}

void PannerSliderBitmap::setValueIfChanged (double newValue)
{
    if (getValue() != newValue)
    {
        setValue (newValue, juce::dontSendNotification);
        repaint();
    }
}

void PannerSliderBitmap::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid() && ! g.isClipEmpty())
        g.drawImageTransformed (backgroundImage, juce::AffineTransform());

    // The knob turns 0.8 pi (144 degrees) at the maximum; a range whose maximum is 0 leaves it
    // upright instead of turning it by a division by zero.
    const auto maximum = getMaximum();
    const auto angle = maximum != 0.0 ? (float) (getValue() / maximum * 2.5132742) : 0.0f;
    const auto pivot = (float) getWidth() / 2.0f;

    if (knobImage.isValid() && ! g.isClipEmpty())
        g.drawImageTransformed (knobImage, juce::AffineTransform::rotation (angle, pivot, pivot));
}
