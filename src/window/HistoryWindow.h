#pragma once

#include "ui/dialogs/HistoryPanel.h"

/** The History window: a window of its own beside the main window (not modal, so the user goes
    on working while it shows), holding the history panel. Closing it only hides it. */
class HistoryWindow : public juce::DialogWindow
{
public:
    HistoryWindow (std::function<tavo::UndoHistory*()> historyOf, juce::Component& centreAround);
    ~HistoryWindow() override { clearContentComponent(); }

    void closeButtonPressed() override { setVisible (false); }
    HistoryPanel& getPanel() noexcept { return panel; }

private:
    HistoryPanel panel;
};
