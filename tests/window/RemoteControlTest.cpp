// The "Remote Control..." dialog as a user works it: off by default; picking another interface
// than this computer shows a fresh pairing token with the page's address and a QR code a camera
// reads; OSC there needs its allowed senders; OK writes the settings and tells the application.
#include "WindowFixture.h"

#include "app/SettingsStorage.h"
#include "settings/RemoteSettings.h"
#include "support/Gestures.h"
#include "ui/dialogs/RemoteControl.h"
#include "window/CommandIds.h"

namespace
{
/** What a phone's camera reads from the code as drawn: zbarimg on a snapshot of it. */
juce::String decodedQrCode (juce::Component& code)
{
    const juce::TemporaryFile png (".png");
    {
        juce::FileOutputStream out (png.getFile());
        juce::PNGImageFormat().writeImageToStream (code.createComponentSnapshot (code.getLocalBounds()), out);
    }
    juce::ChildProcess zbar;
    if (! zbar.start (juce::StringArray { "zbarimg", "--raw", "-q", png.getFile().getFullPathName() }, juce::ChildProcess::wantStdOut))
        return "(zbarimg does not run)";
    const auto text = zbar.readAllProcessOutput().trim();
    zbar.waitForProcessToFinish (10000);
    return text;
}
} // namespace

TEST_F (WindowFixture, RemoteControlIsOffUntilEnabledAndAnotherInterfaceGetsAPairingToken)
{
    const juce::TemporaryFile settingsFile (".xml");
    tavo::FileSettingsStorage storage (settingsFile.getFile(), {});
    app.storedSettings = &storage.values();
    openWindow().setVisible (true);
    int applied = 0;
    window->onRemoteControlChanged = [&applied] { ++applied; };

    const auto defaults = tavo::settingsKeys::readRemoteSettings (storage.values());
    EXPECT_FALSE (defaults.webEnabled);
    EXPECT_FALSE (defaults.oscEnabled);
    EXPECT_EQ (defaults.interface, "127.0.0.1");

    // Cancel keeps nothing, whatever was clicked.
    auto cancelled = tavo::test::whenDialogShows ("Remote Control", [] (juce::DialogWindow& dialog)
    {
        auto& c = *dynamic_cast<RemoteControl*> (dialog.getContentComponent());
        tavo::test::clickWithMouse (c.oscToggle);
        tavo::test::clickWithMouse (c.cancelButton);
    });
    ASSERT_TRUE (window->getCommandManager().invokeDirectly (CommandIds::remoteControl, false));
    ASSERT_TRUE (*cancelled);
    EXPECT_EQ (applied, 0);
    EXPECT_FALSE (storage.values().containsKey (tavo::settingsKeys::remoteOscEnabled));

    juce::String token, url, decoded, problem;
    bool tokenHiddenOnLoopback = false;
    auto shown = tavo::test::whenDialogShows ("Remote Control", [&] (juce::DialogWindow& dialog)
    {
        auto& c = *dynamic_cast<RemoteControl*> (dialog.getContentComponent());
        tokenHiddenOnLoopback = ! c.tokenField.isShowing() && ! c.qrCode.isShowing() && ! c.urlField.getText().contains ("token");
        tavo::test::clickWithMouse (c.oscToggle);
        tavo::test::clickWithMouse (c.webToggle);
        c.oscPort.setText ({}, false);
        tavo::test::typeText (c.oscPort, "9123");
        // The next interface after this computer alone (in a test's own network: all of them).
        tavo::test::pressKey (c.interfaceBox, juce::KeyPress (juce::KeyPress::downKey));
        tavo::test::settle();
        token = c.tokenField.isShowing() ? c.tokenField.getText() : juce::String();
        url = c.urlField.getText();
        decoded = c.qrCode.isShowing() ? decodedQrCode (c.qrCode) : juce::String();

        tavo::test::clickWithMouse (c.okButton); // OSC there without its senders: refused
        problem = c.problem.getText();
        tavo::test::typeText (c.allowField, "192.168.1.50");
        tavo::test::clickWithMouse (c.okButton);
    });
    ASSERT_TRUE (window->getCommandManager().invokeDirectly (CommandIds::remoteControl, false));
    ASSERT_TRUE (*shown);
    EXPECT_TRUE (tokenHiddenOnLoopback);
    EXPECT_EQ (token.length(), 32) << "a fresh token";
    EXPECT_TRUE (url.endsWith ("/?token=" + token)) << url;
    EXPECT_EQ (decoded, url) << "the QR code holds the page's address";
    EXPECT_TRUE (problem.contains ("senders")) << problem;

    EXPECT_EQ (applied, 1);
    const auto stored = tavo::settingsKeys::readRemoteSettings (storage.values());
    EXPECT_TRUE (stored.oscEnabled);
    EXPECT_TRUE (stored.webEnabled);
    EXPECT_EQ (stored.oscPort, 9123);
    EXPECT_NE (stored.interface, "127.0.0.1");
    EXPECT_EQ (stored.token, token);
    EXPECT_EQ (stored.oscAllowed, juce::StringArray ({ "192.168.1.50" }));

    // Opened again, it shows what is kept; a new token replaces the old one.
    juce::String shownAgain, renewed;
    auto again = tavo::test::whenDialogShows ("Remote Control", [&] (juce::DialogWindow& dialog)
    {
        auto& c = *dynamic_cast<RemoteControl*> (dialog.getContentComponent());
        shownAgain = c.tokenField.getText();
        tavo::test::clickWithMouse (c.newTokenButton);
        renewed = c.tokenField.getText();
        tavo::test::clickWithMouse (c.okButton);
    });
    ASSERT_TRUE (window->getCommandManager().invokeDirectly (CommandIds::remoteControl, false));
    ASSERT_TRUE (*again);
    EXPECT_EQ (shownAgain, token);
    EXPECT_NE (renewed, token);
    EXPECT_EQ (tavo::settingsKeys::readRemoteSettings (storage.values()).token, renewed);
}
