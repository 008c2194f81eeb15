/*
 * Lists a converter's undo steps in a table and lets the user go back to a selected one. A timer
 * calls update(), which asks historyOf for the current history and refreshes the table when the
 * history, its change count or its number of steps differs from what was last shown. The table
 * then fetches its rows through stepAt(), which reads the history itself, so no copy of the steps
 * is held here.
 */
#include "ui/dialogs/HistoryPanel.h"

HistoryPanel::HistoryPanel (std::function<tavo::UndoHistory*()> history)
    : historyOf (std::move (history))
{
    auto& header = table.getHeader();
    header.addColumn ("Time", timeColumn, 80, 60, 120, juce::TableHeaderComponent::notSortable);
    header.addColumn ("What", whatColumn, 300, 120, 1000, juce::TableHeaderComponent::notSortable);
    header.addColumn ("From where", fromColumn, 170, 100, 300, juce::TableHeaderComponent::notSortable);
    table.setModel (this);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff2f2f2f));
    table.setMultipleSelectionEnabled (false);
    addAndMakeVisible (table);

    goBack.setTooltip ("Takes back every change made after the step selected, in one step.");
    goBack.onClick = [this] { goBackToSelected(); };
    addAndMakeVisible (goBack);

    note.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (note);

    setSize (580, 400);
    update();
    startTimer (250);
}

HistoryPanel::~HistoryPanel()
{
    // Detaches the panel as model, so that the table makes no calls into it while the members are
    // being destroyed.
    table.setModel (nullptr);
}

void HistoryPanel::update()
{
    auto* history = historyOf ? historyOf() : nullptr;
    const auto changes = history != nullptr ? history->getChangeCount() : 0;
    const int rows = history != nullptr ? history->getUndoCount() : 0;
    if (history == shown && changes == shownChanges && rows == shownRows)
        return;
    // The selection names a step: it moves down as newer steps arrive above it.
    const int added = history == shown ? rows - shownRows : -1;
    const int selected = table.getSelectedRow();
    shown = history;
    shownChanges = changes;
    shownRows = rows;
    // The table asks getNumRows() here, which reads shown, so shown has to be the new history
    // already.
    table.updateContent();
    if (selected >= 0 && added >= 0 && selected + added < rows)
        table.selectRow (selected + added, true, true);
    else
        table.deselectAllRows();
    table.repaint();
    note.setText (history == nullptr ? "No converter is shown." : getNumRows() == 0 ? "No changes yet." : juce::String(), juce::dontSendNotification);
    // Called directly because the button also depends on the row count, which can change while the
    // selected row does not.
    selectedRowsChanged (table.getSelectedRow());
}

int HistoryPanel::getNumRows()
{
    return shown != nullptr ? shown->getUndoCount() : 0;
}

const tavo::UndoStep* HistoryPanel::stepAt (int row) const
{
    if (shown == nullptr || ! juce::isPositiveAndBelow (row, shown->getUndoCount()))
        return nullptr;
    const auto& steps = shown->getUndoSteps();
    // Steps are stored oldest first: of 5 steps, row 0 is steps[4] and row 4 is steps[0].
    return &steps[steps.size() - 1 - (size_t) row]; // newest first
}

juce::StringArray HistoryPanel::rowTexts (int row) const
{
    juce::StringArray texts;
    if (const auto* step = stepAt (row))
    {
        texts.add (juce::Time (step->time).formatted ("%H:%M:%S"));
        texts.add (step->name);
        texts.add (tavo::originText (step->origin));
    }
    return texts;
}

void HistoryPanel::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    g.fillAll (selected ? juce::Colour (0xff505a6a) : juce::Colour (0xff2f2f2f));
}

void HistoryPanel::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    const auto texts = rowTexts (row);
    // A row without a step gives no texts, and indexing them by column would be out of range.
    // Column ids start at 1, hence column - 1.
    if (texts.size() < 3)
        return;
    g.setColour (juce::Colours::white);
    g.setFont ((float) height * 0.6f);
    g.drawText (texts[column - 1], 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}

void HistoryPanel::selectedRowsChanged (int row)
{
    // The newest step is where the converter is already.
    goBack.setEnabled (row > 0 && row < getNumRows());
}

void HistoryPanel::goBackToSelected()
{
    const int row = table.getSelectedRow();
    if (shown == nullptr || row <= 0)
        return;
    // The row number equals the number of newer steps: row 3 has rows 0, 1 and 2 above it. Row 0
    // and no selection (-1) were turned away above.
    shown->goBack (row);
    // Refreshes at once instead of waiting up to 250 ms for the timer.
    update();
}

void HistoryPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f3f));
}

void HistoryPanel::resized()
{
    // Each removal shrinks the area left, so the order counts: the button strip, then an 8-pixel
    // gap, and the table takes the rest.
    auto area = getLocalBounds().reduced (8);
    auto bottom = area.removeFromBottom (28);
    goBack.setBounds (bottom.removeFromRight (140));
    note.setBounds (bottom);
    area.removeFromBottom (8);
    table.setBounds (area);
}
