#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The vertical fader: a slot with a scale of marks every 3 units (long every 12) under a cap
    image. The fader of the selected output pair draws its marks in a darker colour for the lighter
    background painted behind that pair. Mouse and value handling are the linear slider's own. */
class SliderFaderBitmap : public juce::Slider
{
public:
    enum ColourIds
    {
        scaleColourId = 0x1001800,
        scaleSelectedColourId = 0x1001801
    };

    SliderFaderBitmap();

    /** Sets the cap image and the x of its left edge. Set the bounds first: the cap's travel is
        the component height less the image height at the time of this call. */
    void setCapImage (juce::Image cap, int x);

    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    /** Shows a value read back from the device, notifying listeners as asked. */
    void setValueIfChanged (double newValue, juce::NotificationType notification);

    void paint (juce::Graphics&) override;

private:
    /** 1 at the minimum, 0 at the maximum; 0.5 for a range without extent. */
    double positionFromTop (double value) const;

    juce::Image capImage;
    float capTop = 0.0f;
    float capTravel = 0.0f;
    int capX = 0;
    bool selected = false;
    bool capSet = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderFaderBitmap)
};
