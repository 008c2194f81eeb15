#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Rename Converter" dialog: one field with the converter's name, empty for none. OK (or
    Return) closes it with result 1 and the text in getName(); Cancel or Escape with 0. */
class RenameConverter : public juce::Component,
                        private juce::TextEditor::Listener
{
public:
    /** What converter is named (its model and serial number) and the name it has now. */
    RenameConverter (const juce::String& converter, const juce::String& currentName);

    /** The text of the field, trimmed. */
    juce::String getChosenName() const { return nameEditor.getText().trim(); }

    /** Puts the caret in the field, its text selected (once the dialog shows). */
    void focusName();

    juce::Label prompt;
    juce::TextEditor nameEditor;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };

private:
    void textEditorReturnKeyPressed (juce::TextEditor&) override { close (1); }
    void close (int result);
};
