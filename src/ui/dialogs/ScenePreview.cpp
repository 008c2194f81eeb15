/*
 * Shows the changes planned for one or more converters and hands the ticked groups to a callback.
 * The constructor makes a tick for each group that has changes; clicking one rebuilds the line
 * list and the summary, which both read the ticks through getChosenGroups(). Nothing is written to
 * a converter here: Apply closes the dialog and passes the chosen set to onApply. The plans stay
 * as they were given, so ticks only decide what is listed, counted and handed on.
 */
#include "ui/dialogs/ScenePreview.h"

namespace
{
// Sums one group over all pages, so a group has a tick if even one converter changes in it.
int countAll (const std::vector<ScenePreview::Page>& pages, scenes::Group group)
{
    int n = 0;
    for (const auto& p : pages)
        n += p.plan.count (group);
    return n;
}

juce::String changesText (int n) { return juce::String (n) + (n == 1 ? " change" : " changes"); }
} // namespace

ScenePreview::ScenePreview (std::vector<Page> scenePages, bool layout, std::function<void (scenes::GroupSet)> apply)
    : pages (std::move (scenePages)), takesLayout (layout), onApply (std::move (apply))
{
    setOpaque (true);
    summary.setJustificationType (juce::Justification::topLeft);
    summary.setColour (juce::Label::textColourId, juce::Colours::white);
    summary.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (summary);

    for (int g = 0; g < scenes::numGroups; ++g)
    {
        const auto group = (scenes::Group) g;
        const int n = countAll (pages, group);
        if (n == 0)
            continue;
        auto* tick = toggles.add (new juce::ToggleButton (juce::String (scenes::groupTitle (group)) + " (" + juce::String (n) + ")"));
        tick->setToggleState (true, juce::dontSendNotification);
        tick->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        tick->setComponentID (scenes::groupName (group));
        tick->onClick = [this] { showLines(); updateSummary(); };
        // Grows in step with toggles: the same index in both must mean the same group, as
        // getChosenGroups() and getGroupToggle() depend on it.
        groupOfToggle.push_back (group);
        addAndMakeVisible (tick);
    }

    lines.setMultiLine (true, false);
    lines.setReadOnly (true);
    lines.setScrollbarsShown (true);
    lines.setCaretVisible (false);
    lines.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    lines.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF2A2A2A));
    lines.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    addAndMakeVisible (lines);

    const bool nothing = toggles.isEmpty() && ! takesLayout;
    applyButton.setVisible (! nothing);
    cancelButton.setButtonText (nothing ? "Close" : "Cancel");
    applyButton.onClick = [this]
    {
        // The choice and the callback are copied to locals before close(), because the dialog
        // deletes itself once dismissed and this component may go with it. The callback may be
        // empty.
        const auto chosen = getChosenGroups();
        auto then = onApply;
        close();
        if (then)
            then (chosen);
    };
    cancelButton.onClick = [this] { close(); };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);

    showLines();
    updateSummary();
    setSize (680, 520);
}

scenes::GroupSet ScenePreview::getChosenGroups() const
{
    scenes::GroupSet chosen = 0;
    // Each ticked group adds its own bit; with no ticks the set is 0.
    for (int i = 0; i < toggles.size(); ++i)
        if (toggles[i]->getToggleState())
            chosen |= scenes::bitOf (groupOfToggle[(size_t) i]);
    return chosen;
}

juce::ToggleButton* ScenePreview::getGroupToggle (scenes::Group group) const
{
    for (int i = 0; i < toggles.size(); ++i)
        if (groupOfToggle[(size_t) i] == group)
            return toggles[i];
    return nullptr;
}

void ScenePreview::updateSummary()
{
    juce::StringArray text;
    // Clock notes come first and do not depend on the ticks. The converter's name is added only
    // when there are several pages to tell apart.
    for (const auto& p : pages)
        if (p.plan.clockNote.isNotEmpty())
            text.add ((pages.size() > 1 ? p.converter + ": " : juce::String()) + p.plan.clockNote);

    const auto chosen = getChosenGroups();
    int total = 0, applied = 0;
    for (const auto& p : pages)
    {
        total += p.plan.count();
        applied += p.plan.count (chosen);
    }
    if (total == 0)
        text.add (juce::String ("Nothing to change: the converter already holds this scene.")
                  + (takesLayout ? " Apply takes only the scene's panels and links." : ""));
    else
        text.add (changesText (applied) + " of " + juce::String (total) + " will be made. Nothing is written until Apply.");

    for (const auto& p : pages)
        if (! p.plan.skipped.isEmpty())
        {
            auto names = p.plan.skipped;
            // At most four names are listed per converter: with 6 skipped, more is 2, the first
            // four stay and "and 2 more" follows. A negative value means nothing was cut.
            const int more = names.size() - 4;
            if (more > 0)
                names.removeRange (4, names.size());
            text.add ("Skipped, not on " + p.converter + ": " + names.joinIntoString (", ") + (more > 0 ? " and " + juce::String (more) + " more" : juce::String()) + ".");
        }
    summary.setText (text.joinIntoString ("\n"), juce::dontSendNotification);
    // With every group unticked, Apply still works if the scene also brings a layout.
    applyButton.setEnabled (applied > 0 || takesLayout);
}

void ScenePreview::showLines()
{
    const auto chosen = getChosenGroups();
    juce::String text;
    for (int g = 0; g < scenes::numGroups; ++g)
    {
        const auto group = (scenes::Group) g;
        const int n = countAll (pages, group);
        if (n == 0)
            continue;
        const bool ticked = scenes::contains (chosen, group);
        text << scenes::groupTitle (group) << " (" << changesText (n) << (ticked ? "" : ", not applied") << ")\n";
        // An unticked group keeps its heading, marked "not applied", but its lines are left out.
        if (! ticked)
            continue;
        for (const auto& p : pages)
        {
            // Starts empty for each page, so the first output pair gets its heading again under
            // every converter.
            juce::String pair;
            const auto indent = pages.size() > 1 ? "    " : "  ";
            if (pages.size() > 1 && p.plan.count (group) > 0)
                text << "  " << p.converter << "\n";
            for (const auto& c : p.plan.changes)
            {
                if (! c.shown || c.group != group)
                    continue;
                // The mixer by output pair, as the routing page shows it.
                if (const auto thisPair = p.plan.outputPairOf (c); thisPair != pair)
                {
                    pair = thisPair;
                    text << indent << pair << "\n";
                }
                text << indent << (pair.isEmpty() ? "" : "  ") << p.plan.lineText (c) << "\n";
            }
        }
    }
    lines.setText (text, false);
}

void ScenePreview::close()
{
    // The dialog is launched to delete itself when dismissed.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

void ScenePreview::resized()
{
    auto area = getLocalBounds().reduced (12);
    auto buttons = area.removeFromBottom (28);
    cancelButton.setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    applyButton.setBounds (buttons.removeFromRight (90));
    area.removeFromBottom (8);

    summary.setBounds (area.removeFromTop (64));
    // Four ticks to a row, with the row count rounded up: 5 ticks give (5 + 3) / 4 = 2 rows, 52
    // pixels. The fifth, index 4, lands in column 0 of the second row.
    auto ticks = area.removeFromTop (toggles.isEmpty() ? 0 : 26 * ((toggles.size() + 3) / 4));
    for (int i = 0; i < toggles.size(); ++i)
        toggles[i]->setBounds (ticks.getX() + (i % 4) * (ticks.getWidth() / 4), ticks.getY() + (i / 4) * 26, ticks.getWidth() / 4, 24);
    area.removeFromTop (6);
    // The list takes whatever height is left, so it must be placed last.
    lines.setBounds (area);
}
