#pragma once

#include "scenes/ScenePlan.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What a scene would change, before anything is written: a change of the clock first, then the
    changes grouped as the device pages show them (clock, inputs and trims, digital I/O, the
    mixer by output pair, outputs, groups, analyser), each group with a tick to include it and
    its count, each line "Monitor Out L volume -30.0 dB → 0.0 dB"; what the scene holds that the
    converter lacks is listed as skipped. "Apply" hands the ticked groups on; "Cancel" (or
    Escape) writes nothing. A scene with nothing to change says so; then only a scene that also
    takes the window's layout (a scene file's pane flags and links) keeps "Apply". */
class ScenePreview : public juce::Component
{
public:
    /** One converter's part: its name as its tab shows it, and what would change. */
    struct Page
    {
        juce::String converter;
        scenes::Plan plan;
    };

    ScenePreview (std::vector<Page> pages, bool takesLayout, std::function<void (scenes::GroupSet)> onApply);

    /** The groups ticked. */
    scenes::GroupSet getChosenGroups() const;
    /** The tick of a group, or nullptr when the scene changes nothing in it. */
    juce::ToggleButton* getGroupToggle (scenes::Group group) const;
    /** The text of the summary above the lines, and the lines as shown. */
    juce::String getSummaryText() const { return summary.getText(); }
    juce::String getLinesText() const { return lines.getText(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF3F3F3F)); }
    void resized() override;

    juce::TextButton applyButton { "Apply" }, cancelButton { "Cancel" };

private:
    void showLines();
    void updateSummary();
    void close();

    std::vector<Page> pages;
    bool takesLayout;
    std::function<void (scenes::GroupSet)> onApply;
    juce::Label summary;
    juce::OwnedArray<juce::ToggleButton> toggles; // one per group with changes
    std::vector<scenes::Group> groupOfToggle;     // the group of each tick
    juce::TextEditor lines;
};
