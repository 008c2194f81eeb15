#pragma once

#include "devices/manager/UndoHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the History window: the steps of the converter shown, newest first (when,
    what, from where), and "Go back to here", which takes back every step newer than the one
    selected in one step. It follows the history as it changes (checked four times a second) and
    the converter shown as the window changes it. */
class HistoryPanel : public juce::Component,
                     private juce::TableListBoxModel,
                     private juce::Timer
{
public:
    /** historyOf gives the history of the converter shown now, or nullptr. */
    explicit HistoryPanel (std::function<tavo::UndoHistory*()> historyOf);
    ~HistoryPanel() override;

    /** Reads the steps again when they changed. */
    void update();

    juce::TableListBox& getTable() noexcept { return table; }
    juce::TextButton& getGoBackButton() noexcept { return goBack; }
    /** The texts of a row's cells: time, what, from where. */
    juce::StringArray rowTexts (int row) const;

    void resized() override;
    void paint (juce::Graphics& g) override;

    enum Column
    {
        timeColumn = 1,
        whatColumn,
        fromColumn
    };

private:
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void timerCallback() override { update(); }

    const tavo::UndoStep* stepAt (int row) const;
    void goBackToSelected();

    std::function<tavo::UndoHistory*()> historyOf;
    tavo::UndoHistory* shown = nullptr;
    uint32_t shownChanges = 0;
    int shownRows = 0;
    juce::TableListBox table;
    juce::TextButton goBack { "Go back to here" };
    juce::Label note;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryPanel)
};
