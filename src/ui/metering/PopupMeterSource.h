#pragma once

#include "ui/metering/MeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the "RTA Meter Source" dialog: a button for each named port the analyser can
    measure, the current one on. A click ends the dialog's modal loop with the port's index. */
class PopupMeterSource : public juce::Component,
                         private juce::Button::Listener
{
public:
    explicit PopupMeterSource (MeterSelector* selector);
    ~PopupMeterSource() override;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3f3f3f)); }

    int getSelectedIndex() const noexcept { return selectedIndex; }

    /** Whether a port button was clicked: a dialog closed without one is a cancel. */
    bool hasChoice() const noexcept { return chosen; }

    juce::TextButton buttons[16];
    juce::GroupComponent adatInGroup, adatOutGroup;

private:
    void buttonClicked (juce::Button*) override;

    MeterSelector* selector;
    int selectedIndex = 2;
    bool chosen = false;
};
