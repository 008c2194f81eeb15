#pragma once

#include "app/SettingsWindowState.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's only top-level window. */
class MainAppWindow : public juce::DocumentWindow,
                      public tavo::SettingsWindowState
{
public:
    explicit MainAppWindow (const juce::String& title);
    ~MainAppWindow() override;

    void closeButtonPressed() override;

    /** Keeps the window within the displays at the current zoom. */
    void updateResizeLimits();

    juce::Rectangle<int> getBoundsToSave() const override { return getBounds(); }
    void savePaneState (juce::PropertySet&) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
