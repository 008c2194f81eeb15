#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The pan knob: a background image with a knob image over it that turns with the value,
    144 degrees each way at the ends of a symmetric range. Mouse and value handling are the
    rotary slider's own. */
class PannerSliderBitmap : public juce::Slider
{
public:
    PannerSliderBitmap();

    /** Sets the knob and background images; either may be null. */
    void setImages (juce::Image knob, juce::Image background);

    /** Shows a value read back from the device without notifying listeners. */
    void setValueIfChanged (double newValue);

    void paint (juce::Graphics&) override;

private:
    juce::Image knobImage;
    juce::Image backgroundImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PannerSliderBitmap)
};
