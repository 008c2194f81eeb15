#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A combo box drawn like an unlit push button, with an up/down arrow at the right. It paints the
    current text itself: its internal label is never sized, so it never shows and the text cannot
    be edited. Clicking opens the usual popup list. */
class VarkComboBox : public juce::ComboBox
{
public:
    explicit VarkComboBox (const juce::String& name = {});

    void paint (juce::Graphics&) override;
    void resized() override {}
    void lookAndFeelChanged() override { repaint(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarkComboBox)
};
