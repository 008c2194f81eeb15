#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A flat framed label with a gradient face, used for names, readouts and status texts. It is a
    text button, so panels can make it clickable or part of a radio group. */
class Indicator : public juce::TextButton
{
public:
    enum ColourIds
    {
        buttonBottomColourId = 0x1000104,   ///< face bottom, off (top is TextButton::buttonColourId)
        buttonOnBottomColourId = 0x1000105  ///< face bottom, on (top is TextButton::buttonOnColourId)
    };

    Indicator (const juce::String& buttonName, const juce::String& toolTip);
    explicit Indicator (const juce::String& buttonName = {}) : Indicator (buttonName, {}) {}

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Indicator)
};
