#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Select Connection" dialog: which links the next device scan opens, and whether the
    TCP/IP link searches the local subnet or connects to one fixed address. Edits the link mask
    and the address it is given (the application's own values by default). */
class Connection : public juce::Component,
                   private juce::TextEditor::Listener,
                   private juce::Button::Listener
{
public:
    Connection (juce::uint8& validConnections, juce::String& tcpipAddress);

    /** Stores what the address field shows, whatever was last pressed, while TCP/IP is on. */
    ~Connection() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::ToggleButton usbToggle, thunderboltToggle, danteToggle, tcpipToggle, localSubnetToggle;
    juce::Label addressLabel, relaunchNoteLabel;
    juce::TextEditor addressEditor;

private:
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override { storeAddress(); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override { storeAddress(); }
    void buttonClicked (juce::Button* button) override;

    /** The field is the address only while TCP/IP is on; otherwise it is empty for show and the
        stored address is kept for when TCP/IP is turned on again. */
    void storeAddress()
    {
        if (tcpipToggle.getToggleState())
            address = addressEditor.getText();
    }
    void setAddressEnabled (bool enabled);
    void setBit (juce::uint8 bit, bool on);

    juce::uint8& mask;
    juce::String& address;
};
