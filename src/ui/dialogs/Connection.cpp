/*
 * Shows the link mask and TCP/IP address it was given and edits both in place through references.
 * A link toggle changes its bit of the mask at once, while the address is stored later: on Return,
 * when the field loses focus, or when the dialog is destroyed. An empty address with TCP/IP on
 * stands for searching the local subnet, so no separate flag is kept for that choice. Both
 * referenced values must outlive the dialog, because its destructor still writes to the address.
 */
#include "ui/dialogs/Connection.h"

#include "devices/manager/CMidiConnections.h"

namespace
{
// The link mask's bits behind each toggle: USB converters are reached as MIDI ports.
constexpr juce::uint8 thunderboltBit = CMidiConnections::pcieBit, usbBit = CMidiConnections::midiPortsBit,
                      danteBit = CMidiConnections::danteBit, tcpipBit = CMidiConnections::tcpipBit;
} // namespace

Connection::Connection (juce::uint8& validConnections, juce::String& tcpipAddress)
    : mask (validConnections), address (tcpipAddress)
{
    struct ToggleSetup { juce::ToggleButton& button; const char* text; int x, y, focus; };
    const ToggleSetup toggles[] = {
        { usbToggle, "USB", 10, 10, 1 },
        { thunderboltToggle, "Thunderbolt", 10, 40, 2 },
        { danteToggle, "Dante", 10, 70, 3 },
        { tcpipToggle, "TCP/IP", 10, 100, 3 },
        { localSubnetToggle, "Local Subnet", 30, 130, 3 },
    };
    for (const auto& t : toggles)
    {
        t.button.setButtonText (t.text);
        t.button.setExplicitFocusOrder (t.focus);
        t.button.setBounds (t.x, t.y, 150, 24);
        t.button.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffffffff));
        t.button.addListener (this);
        addAndMakeVisible (t.button);
    }

    for (auto* label : { &addressLabel, &relaunchNoteLabel })
    {
        label->setEditable (false);
        label->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
        addAndMakeVisible (*label);
    }
    addressLabel.setText ("Address:", juce::dontSendNotification);
    addressLabel.setFont (juce::Font (16.0f, juce::Font::plain));
    addressLabel.setJustificationType (juce::Justification::centredRight);
    addressLabel.setBounds (30, 160, 70, 24);
    relaunchNoteLabel.setText ("If connected, any changes to the connection requires re-launching Tavo Remote to take effect.",
                               juce::dontSendNotification);
    relaunchNoteLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    relaunchNoteLabel.setJustificationType (juce::Justification::centredLeft);
    relaunchNoteLabel.setBounds (16, 190, 380, 40);

    addressEditor.setMultiLine (false);
    // Return has to reach textEditorReturnKeyPressed(), which stores the address; otherwise it
    // would insert a line break.
    addressEditor.setReturnKeyStartsNewLine (false);
    addressEditor.setReadOnly (false);
    addressEditor.setScrollbarsShown (false);
    addressEditor.setCaretVisible (true);
    addressEditor.setPopupMenuEnabled (false);
    addressEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    addressEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2f2f2f));
    addressEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff00ffff));
    addressEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff000000));
    addressEditor.setColour (juce::TextEditor::shadowColourId, juce::Colour (0x40000000));
    addressEditor.setBounds (100, 160, 200, 24);
    addressEditor.addListener (this);
    addAndMakeVisible (addressEditor);

    // Calls resized(), which fits toggle widths to their texts, so the texts have to be set by
    // now.
    setSize (400, 240);

    // The listeners are already attached, so the toggles take their first state from the mask
    // without notification and buttonClicked() does not run.
    usbToggle.setToggleState ((mask & usbBit) != 0, juce::dontSendNotification);
    thunderboltToggle.setToggleState ((mask & thunderboltBit) != 0, juce::dontSendNotification);
    tcpipToggle.setToggleState ((mask & tcpipBit) != 0, juce::dontSendNotification);
    danteToggle.setToggleState ((mask & danteBit) != 0, juce::dontSendNotification);

    const bool tcpip = tcpipToggle.getToggleState();
    // With TCP/IP on, a stored address selects the fixed address and an empty one selects Local
    // Subnet. With TCP/IP off, the field stays empty even if an address is stored, and both the
    // field and Local Subnet are disabled.
    const bool fixedAddress = tcpip && address.isNotEmpty();
    addressEditor.setText (fixedAddress ? address : juce::String(), false);
    localSubnetToggle.setToggleState (tcpip && ! fixedAddress, juce::dontSendNotification);
    localSubnetToggle.setEnabled (tcpip);
    setAddressEnabled (fixedAddress);
}

Connection::~Connection()
{
    // The member controls still exist in this body, so text typed without Return is picked up too.
    // With Local Subnet on, the field is empty and the stored address becomes empty, which the
    // next opening shows as Local Subnet again.
    storeAddress();
}

void Connection::resized()
{
    for (auto* toggle : { &usbToggle, &thunderboltToggle, &tcpipToggle, &localSubnetToggle })
        toggle->changeWidthToFitText();
}

void Connection::setAddressEnabled (bool enabled)
{
    addressLabel.setEnabled (enabled);
    addressEditor.setEnabled (enabled);
}

void Connection::setBit (juce::uint8 bit, bool on)
{
    // Clears the bit and then sets it if wanted, leaving the other links alone: for bit 0x04, a
    // mask of 0x07 becomes 0x03 when off and 0x07 again when on.
    mask = (juce::uint8) ((mask & ~bit) | (on ? bit : 0));
}

void Connection::buttonClicked (juce::Button* button)
{
    // A toggle has already flipped when its click is reported, so this is the new state.
    const bool on = button->getToggleState();

    if (button == &usbToggle)
        setBit (usbBit, on);
    else if (button == &thunderboltToggle)
        setBit (thunderboltBit, on);
    else if (button == &danteToggle)
        setBit (danteBit, on);
    else if (button == &tcpipToggle)
    {
        setBit (tcpipBit, on);
        if (on)
        {
            localSubnetToggle.setEnabled (true);
            // The address kept while TCP/IP was off decides which of the two modes comes back.
            const bool fixedAddress = address.isNotEmpty();
            if (fixedAddress)
            {
                addressEditor.setText (address, true);
                localSubnetToggle.setToggleState (false, juce::dontSendNotification);
            }
            else
                localSubnetToggle.setToggleState (true, juce::dontSendNotification);
            setAddressEnabled (fixedAddress);
        }
        else
        {
            // Empties the field for show alone: the TCP/IP toggle is already off, so
            // storeAddress() leaves the stored address untouched.
            addressEditor.clear();
            localSubnetToggle.setEnabled (false);
            setAddressEnabled (false);
        }
    }
    else if (button == &localSubnetToggle)
    {
        // Pressing Local Subnet empties the field but not yet the stored address. Turning it off
        // again brings that address back, unless storeAddress() has run in between and replaced it
        // with the empty text.
        if (on)
            addressEditor.clear();
        else
            addressEditor.setText (address, true);
        setAddressEnabled (! on);
    }
}
