/*
 * Edits a working copy of the remote settings and derives the page's address from the chosen
 * interface, port and token. The constructor fills the fields and the interface list; a new
 * interface, web port or token then goes through showPairing(), which refreshes the address and QR
 * code and shows or hides the pairing controls. OK runs take(), which checks the fields and
 * replaces the settings only when all of them pass, and then close(). The token is the exception:
 * it reaches the settings as soon as it is made.
 */
#include "ui/dialogs/RemoteControl.h"

#include "files/StrictNumbers.h"

namespace
{
using tavo::settingsKeys::RemoteSettings;

// The IPv4 wildcard: a server can listen on it, but it names no host a browser could open, so
// pageUrl() puts another address in its place.
constexpr const char* allInterfaces = "0.0.0.0";

void styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
}

void styleField (juce::TextEditor& field, const juce::String& text, const juce::String& title)
{
    field.setMultiLine (false);
    field.setPopupMenuEnabled (false);
    field.setText (text, false);
    field.setTitle (title);
    field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2f2f2f));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
}
} // namespace

RemoteControl::RemoteControl (const RemoteSettings& current, const juce::StringArray& interfaces)
    : settings (current)
{
    for (auto* toggle : { &webToggle, &oscToggle })
    {
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        addAndMakeVisible (*toggle);
    }
    webToggle.setToggleState (current.webEnabled, juce::dontSendNotification);
    oscToggle.setToggleState (current.oscEnabled, juce::dontSendNotification);
    styleField (webPort, juce::String (current.webPort), "Web page port");
    styleField (oscPort, juce::String (current.oscPort), "OSC port");
    webPort.setInputRestrictions (5, "0123456789");
    oscPort.setInputRestrictions (5, "0123456789");

    styleLabel (interfaceLabel, "Listen on:");
    // An item's id is its index in addresses plus 1, because JUCE keeps id 0 for "nothing
    // selected". The loopback entry must stay first and the wildcard last: the label loop below
    // and pageUrl() rely on it.
    addresses.add (tavo::settingsKeys::loopbackInterface);
    interfaceBox.addItem ("This computer only (127.0.0.1)", 1);
    for (const auto& ip : interfaces)
        if (! ip.startsWith ("127.") && ! addresses.contains (ip))
        {
            addresses.add (ip);
            interfaceBox.addItem (ip, addresses.size());
        }
    addresses.add (allInterfaces);
    interfaceBox.addItem ("All interfaces (0.0.0.0)", addresses.size());
    if (! addresses.contains (current.interface))
    {
        // Inserted just before the wildcard. With one address found, the list has 3 entries, so
        // the saved one goes to index 2 and the wildcard moves to index 3, id 4. The shifted ids
        // are why the box is filled again from scratch.
        addresses.insert (addresses.size() - 1, current.interface); // kept, though not found now
        interfaceBox.clear (juce::dontSendNotification);
        for (int i = 0; i < addresses.size(); ++i)
            interfaceBox.addItem (i == 0 ? "This computer only (127.0.0.1)" : addresses[i] == allInterfaces ? "All interfaces (0.0.0.0)" : addresses[i], i + 1);
    }
    interfaceBox.setSelectedId (addresses.indexOf (current.interface) + 1, juce::dontSendNotification);
    interfaceBox.setTitle ("Listen on");
    interfaceBox.onChange = [this] { showPairing(); };

    styleLabel (tokenLabel, "Pairing token:");
    styleField (tokenField, current.token, "Pairing token");
    tokenField.setReadOnly (true);
    styleLabel (urlLabel, "Page address:");
    styleField (urlField, {}, "Page address");
    urlField.setReadOnly (true);
    styleLabel (allowLabel, "OSC senders allowed (IPv4 addresses):");
    styleField (allowField, current.oscAllowed.joinIntoString (" "), "OSC senders allowed");
    styleLabel (problem, {});
    problem.setColour (juce::Label::textColourId, juce::Colour (0xffff8080));

    newTokenButton.onClick = [this]
    {
        // Replaces the token in settings at once, without waiting for OK; showPairing() then
        // carries it into the field, the address and the QR code.
        settings.token = tavo::settingsKeys::makePairingToken();
        showPairing();
    };
    okButton.onClick = [this]
    {
        // A refused field keeps the dialog open, with the reason in the problem label.
        if (take())
            close (1);
    };
    cancelButton.onClick = [this] { close (0); };
    webPort.onTextChange = [this] { showPairing(); };

    for (auto* c : std::initializer_list<juce::Component*> { &webPort, &oscPort, &interfaceLabel, &interfaceBox, &tokenLabel, &tokenField, &newTokenButton,
                                                              &urlLabel, &urlField, &qrCode, &allowLabel, &allowField, &problem, &okButton, &cancelButton })
        addAndMakeVisible (c);
    // Needs the interface selected and the port filled in above, since the address is built from
    // both.
    showPairing();
    setSize (520, 470);
}

juce::String RemoteControl::chosenInterface() const
{
    // Turns the item id back into an index; with nothing selected, id 0 is held at index 0, the
    // loopback entry.
    return addresses[juce::jmax (0, interfaceBox.getSelectedId() - 1)];
}

juce::String RemoteControl::pageUrl() const
{
    const auto chosen = chosenInterface();
    // On all interfaces, the page is shown at this computer's first address.
    const auto host = chosen != allInterfaces ? chosen : addresses.size() > 2 ? addresses[1] : juce::String (tavo::settingsKeys::loopbackInterface);
    // While the port field is empty or unreadable, the address falls back to the port in settings.
    // The range is checked only in take().
    const auto port = tavo::parseInteger (webPort.getText()).value_or (settings.webPort);
    const bool paired = ! chosen.startsWith ("127.") && settings.token.isNotEmpty();
    return "http://" + host + ":" + juce::String (port) + "/" + (paired ? "?token=" + settings.token : juce::String());
}

void RemoteControl::showPairing()
{
    const bool paired = ! chosenInterface().startsWith ("127.");
    // A token is made the first time an interface beyond loopback is chosen. This must come before
    // the fields are set, as pageUrl() reads the token from settings.
    if (paired && settings.token.isEmpty())
        settings.token = tavo::settingsKeys::makePairingToken();
    tokenField.setText (paired ? settings.token : juce::String(), false);
    urlField.setText (pageUrl(), false);
    // On loopback the code is emptied as well as hidden, since another device could not open that
    // address.
    qrCode.setText (paired ? pageUrl() : juce::String());
    for (auto* c : std::initializer_list<juce::Component*> { &tokenLabel, &tokenField, &newTokenButton, &qrCode, &allowLabel, &allowField })
        c->setVisible (paired);
}

bool RemoteControl::take()
{
    const auto port = [this] (juce::TextEditor& field, const char* what, int& into)
    {
        const auto n = tavo::parseInteger (field.getText());
        // Five digits allow up to 99999, so the upper limit still has to be checked; 0 is refused
        // too.
        if (! n || *n < 1 || *n > 65535)
        {
            problem.setText (juce::String (what) + " port is 1 .. 65535", juce::dontSendNotification);
            return false;
        }
        into = *n;
        return true;
    };
    // Every check works on this copy, so an early return leaves settings as they were, even if the
    // first port was already accepted.
    auto next = settings;
    if (! port (webPort, "The web page's", next.webPort) || ! port (oscPort, "The OSC", next.oscPort))
        return false;
    next.webEnabled = webToggle.getToggleState();
    next.oscEnabled = oscToggle.getToggleState();
    next.interface = chosenInterface();
    juce::String bad;
    next.oscAllowed = tavo::settingsKeys::parseAllowList (allowField.getText(), bad);
    if (bad.isNotEmpty())
    {
        problem.setText ("\"" + bad + "\" is not an IPv4 address", juce::dontSendNotification);
        return false;
    }
    if (next.oscAllowed.size() > tavo::settingsKeys::maxOscAllowed)
    {
        problem.setText ("At most " + juce::String (tavo::settingsKeys::maxOscAllowed) + " OSC senders", juce::dontSendNotification);
        return false;
    }
    // Relies on next.interface being set above. With OSC on beyond loopback, an empty list is
    // refused, so the user has to name the senders.
    if (next.oscEnabled && ! next.onLoopback() && next.oscAllowed.isEmpty())
    {
        problem.setText ("OSC on another interface needs the senders it may hear", juce::dontSendNotification);
        return false;
    }
    settings = next;
    return true;
}

void RemoteControl::close (int result)
{
    // Outside a DialogWindow this does nothing.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (result);
}

void RemoteControl::resized()
{
    webToggle.setBounds (12, 12, 190, 24);
    webPort.setBounds (210, 12, 80, 24);
    oscToggle.setBounds (12, 44, 190, 24);
    oscPort.setBounds (210, 44, 80, 24);
    interfaceLabel.setBounds (12, 80, 90, 24);
    interfaceBox.setBounds (106, 80, 300, 24);
    tokenLabel.setBounds (12, 116, 110, 24);
    tokenField.setBounds (126, 116, 280, 24);
    newTokenButton.setBounds (414, 116, 94, 24);
    urlLabel.setBounds (12, 148, 110, 24);
    urlField.setBounds (126, 148, 382, 24);
    qrCode.setBounds (12, 180, 180, 180);
    allowLabel.setBounds (204, 184, 304, 24);
    allowField.setBounds (208, 212, 300, 24);
    problem.setBounds (12, 372, 496, 40);
    okButton.setBounds (326, 426, 86, 26);
    cancelButton.setBounds (422, 426, 86, 26);
}
