/*
 * Draws the slot buttons and turns clicks into application commands, so a click takes the same
 * path as the keyboard shortcut. The buttons keep no state of their own: update reads the shown
 * slot, its mark and whether slots can be used from SceneCommands, and has to be called again
 * whenever these change.
 */
#include "window/SceneSlotRow.h"

#include "window/CommandIds.h"
#include "window/SceneCommands.h"

SceneSlotRow::SceneSlotRow (SceneCommands& sceneCommands, juce::ApplicationCommandManager& commandManager)
    : scenes (sceneCommands), commands (commandManager)
{
    for (int k = 0; k < CommandIds::numSlots; ++k)
    {
        auto* b = buttons.add (new juce::TextButton (juce::String (k + 1)));
        // A click must not light the button by itself, since the recall may fail; update alone
        // sets the lit state.
        b->setClickingTogglesState (false);
        b->setTooltip ("Slot " + juce::String (k + 1) + ": click (Ctrl+" + juce::String (k + 1) + ") recalls it, Shift-click (Ctrl+Shift+"
                       + juce::String (k + 1) + ") stores the converter's state there");
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF2E7DBA));
        b->setConnectedEdges ((k > 0 ? juce::Button::ConnectedOnLeft : 0) | (k + 1 < CommandIds::numSlots ? juce::Button::ConnectedOnRight : 0));
        b->onClick = [this, k]
        {
            // Shift is read at the moment of the click. Command ids run in slot order, so slot 3
            // (k = 2) recalls with recallSlotFirst + 2.
            const bool store = juce::ModifierKeys::getCurrentModifiers().isShiftDown();
            commands.invokeDirectly ((store ? CommandIds::storeSlotFirst : CommandIds::recallSlotFirst) + k, false);
        };
        addAndMakeVisible (b);
    }
    modified.setText ("modified", juce::dontSendNotification);
    modified.setColour (juce::Label::textColourId, juce::Colour (0xFFFFB040));
    modified.setFont (juce::Font (12.0f, juce::Font::italic));
    addChildComponent (modified);
    update();
}

void SceneSlotRow::update()
{
    const int shown = scenes.getShownSlot();
    const bool usable = scenes.canUseSlots();
    for (int k = 0; k < buttons.size(); ++k)
    {
        // Slots count from 1, so a shown slot of 0 lights no button.
        buttons[k]->setToggleState (shown == k + 1, juce::dontSendNotification);
        buttons[k]->setEnabled (usable);
    }
    modified.setVisible (scenes.isShownSlotModified());
}

void SceneSlotRow::resized()
{
    auto area = getLocalBounds();
    modified.setBounds (area.removeFromRight (62));
    // With eight buttons and a width of 262, 200 remain beside the label and each button gets 25.
    // Pixels left over by the division stay empty.
    const int w = area.getWidth() / juce::jmax (1, buttons.size());
    for (auto* b : buttons)
        b->setBounds (area.removeFromLeft (w).reduced (0, 2));
}
