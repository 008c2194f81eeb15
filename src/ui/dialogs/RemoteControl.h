#pragma once

#include "settings/RemoteSettings.h"
#include "ui/dialogs/QrCodeView.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Remote Control" dialog: the web mixer page and OSC, each on or off with its port, the
    interface they listen on (this computer only unless the user picks one), and for another
    interface the pairing token with the page's address and its QR code, and the OSC senders
    allowed. OK (result 1) keeps the settings in getSettings() once they are whole; Cancel or
    Escape gives 0. */
class RemoteControl : public juce::Component
{
public:
    /** The settings as they are, and this computer's IPv4 addresses to offer (loopback left out). */
    RemoteControl (const tavo::settingsKeys::RemoteSettings& current, const juce::StringArray& interfaces);

    const tavo::settingsKeys::RemoteSettings& getSettings() const noexcept { return settings; }

    /** The page's address as the dialog shows it, with the token where one is needed. */
    juce::String pageUrl() const;

    void resized() override;

    juce::ToggleButton webToggle { "Web mixer page, port" }, oscToggle { "OSC (UDP), port" };
    juce::TextEditor webPort, oscPort, tokenField, urlField, allowField;
    juce::ComboBox interfaceBox;
    juce::Label interfaceLabel, tokenLabel, urlLabel, allowLabel, problem;
    juce::TextButton newTokenButton { "New Token" }, okButton { "OK" }, cancelButton { "Cancel" };
    QrCodeView qrCode;

private:
    juce::String chosenInterface() const;
    void showPairing();
    /** Takes the fields into settings; false with the problem shown when one is not usable. */
    bool take();
    void close (int result);

    tavo::settingsKeys::RemoteSettings settings;
    juce::StringArray addresses; // the interface box's items in order
};
