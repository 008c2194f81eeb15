/*
 * Builds a small fixed-size form around one name field and ends its dialog with a result code. OK
 * and the Return key both reach close(1), Cancel reaches close(0), and the name stays in the field
 * for the caller to read.
 */
#include "ui/dialogs/RenameConverter.h"

RenameConverter::RenameConverter (const juce::String& converter, const juce::String& currentName)
{
    prompt.setText ("Name for " + converter + " (empty for none):", juce::dontSendNotification);
    prompt.setFont (juce::Font (16.0f, juce::Font::plain));
    prompt.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    prompt.setBounds (12, 12, 376, 24);
    addAndMakeVisible (prompt);

    nameEditor.setMultiLine (false);
    // With this off, JUCE reports Return to the listener added below, which closes the dialog as
    // OK does.
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setPopupMenuEnabled (false);
    nameEditor.setText (currentName, false);
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2f2f2f));
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff000000));
    nameEditor.setBounds (16, 44, 368, 26);
    nameEditor.addListener (this);
    addAndMakeVisible (nameEditor);

    okButton.setBounds (204, 84, 86, 26);
    cancelButton.setBounds (298, 84, 86, 26);
    okButton.onClick = [this] { close (1); };
    cancelButton.onClick = [this] { close (0); };
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    setSize (400, 122);
}

void RenameConverter::focusName()
{
    // A component that is not on screen cannot take the keyboard focus, so the constructor leaves
    // this to a later call.
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void RenameConverter::close (int result)
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (result);
}
