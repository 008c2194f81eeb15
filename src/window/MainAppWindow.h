#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's only top-level window. */
class MainAppWindow : public juce::DocumentWindow
{
public:
    explicit MainAppWindow (const juce::String& title);
    ~MainAppWindow() override;

    void closeButtonPressed() override;

    /** Keeps the window within the displays at the current zoom. */
    void updateResizeLimits();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
