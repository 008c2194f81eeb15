#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rounded bar filled to a proportion, with a text over it: the lock state of the sample clock.
    It looks as the toolkit's progress bar does, but does nothing between changes: that bar polls
    its value thirty times a second for as long as it is visible, even on a page not shown. A
    rising proportion fills in over a quarter of a second; a falling one is shown at once. */
class LevelBar : public juce::Component,
                 private juce::Timer
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x1000106,
        foregroundColourId = 0x1000107
    };

    /** proportion from 0 to 1; the text in the colour that contrasts with both. */
    void show (double proportion, const juce::String& text, juce::Colour background, juce::Colour foreground);

    double getTargetProportion() const noexcept { return target; }
    double getShownProportion() const noexcept { return shown; }
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    double shown = 0.0, target = 0.0;
    juce::String text;
    juce::uint32 lastStep = 0;
};
