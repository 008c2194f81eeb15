#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The bevelled push or toggle button of every panel. One-character labels ("M", "S") get a dark
    halo so that they stay legible on the lit face. Disabled, the bevel still shows the toggle
    state but the face and text turn flat grey. */
class VarkButton : public juce::TextButton
{
public:
    enum ColourIds
    {
        buttonBottomColourId = 0x1000104,   ///< face bottom, off (top is TextButton::buttonColourId)
        buttonOnBottomColourId = 0x1000105, ///< face bottom, on (top is TextButton::buttonOnColourId)
        bevelTopColourId = 0x1000106,
        bevelSideColourId = 0x1000107,
        bevelTopOnColourId = 0x1000108,
        bevelSideOnColourId = 0x1000109,
        disabledFaceColourId = 0x100010a,
        disabledTextColourId = 0x100010b
    };

    VarkButton (const juce::String& buttonName, const juce::String& toolTip);
    explicit VarkButton (const juce::String& buttonName = {}) : VarkButton (buttonName, {}) {}

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarkButton)
};
