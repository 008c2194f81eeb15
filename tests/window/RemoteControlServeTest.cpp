// What the "Remote Control..." dialog enables is served, as the application applies it: the web
// page on the port and interface chosen, with the pairing token wherever one is needed, and
// nothing once it is turned off.
#include "WindowFixture.h"

#include "app/RemoteControlHost.h"
#include "app/SettingsStorage.h"
#include "service/ControlEndpoint.h"
#include "service/ControlService.h"
#include "settings/RemoteSettings.h"
#include "support/Gestures.h"
#include "ui/dialogs/RemoteControl.h"
#include "window/CommandIds.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace
{
/** A TCP port on loopback nobody listens on now. */
int freePort()
{
    const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address asks for port 0, so bind() lets the system choose a free port and
    // getsockname() tells which one it was. The socket never listens, and closing it gives the
    // port back for the test to use.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Passed by pointer: getsockname() reads the room available from it and writes back the length
    // used.
    socklen_t size = sizeof a;
    ::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof a);
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&a), &size);
    ::close (fd);
    // The port is stored in network byte order. Port 8080 is 0x1F90; read unconverted on a
    // little-endian machine it would be 0x901F, or 36895.
    return ntohs (a.sin_port);
}

/** What a browser on this computer gets for a GET of the target at 127.0.0.1:port: the whole
    response, or empty when nothing answers. At most 10 s. */
juce::String fetch (int port, const juce::String& target)
{
    juce::StreamingSocket socket;
    // A connection refused or not made within 2 s gives the empty string, which the tests take as
    // "nothing listens here". A refusal by the server itself is different: it arrives as a
    // response with its status line.
    if (! socket.connect ("127.0.0.1", port, 2000))
        return {};
    // "Connection: close" asks the server to close after its response. That close is what ends the
    // read loop early; without it the loop would wait out its remaining rounds.
    const auto request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + juce::String (port) + "\r\nConnection: close\r\n\r\n";
    socket.write (request.toRawUTF8(), (int) request.getNumBytesAsUTF8());
    juce::MemoryOutputStream reply;
    char buffer[4096];
    // Each round is either a wait of up to 100 ms or one read, so silence ends the loop after 100
    // x 100 ms = 10 s. The rounds also bound the size of a reply: 100 reads of 4096 bytes, 409600
    // in all.
    for (int wait = 0; wait < 100; ++wait)
    {
        const int ready = socket.waitUntilReady (true, 100);
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        // The false makes read() return with what has arrived instead of waiting for a full
        // buffer. Zero means the other side has closed, a negative number an error; both end the
        // reply with what was collected so far.
        const int n = socket.read (buffer, (int) sizeof buffer, false);
        if (n <= 0)
            break;
        reply.write (buffer, (size_t) n);
    }
    return reply.toString();
}

/** The application's part: a control service on the window's converters, its own runtime folder,
    and the remote listeners applied from the stored settings whenever the dialog changes them. */
class ServedRemoteControl
{
public:
    ServedRemoteControl (MainAppWindow& window, juce::PropertySet& settings)
    {
        runtime.createDirectory();
        const char* previous = std::getenv ("XDG_RUNTIME_DIR");
        // Copied at once, because the setenv() below may invalidate the pointer getenv() returned.
        savedRuntime = previous != nullptr ? juce::String (previous) : juce::String();
        ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
        // The folder is looked up after XDG_RUNTIME_DIR has been changed, so the endpoint is
        // claimed in the test's own folder and not in that of a program running for the user.
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow.
        auto claim = tavo::service::ControlEndpoint::claim (tavo::service::controlFolder());
        EXPECT_EQ (claim.outcome, tavo::service::ControlEndpoint::Outcome::listening) << claim.message;
        tavo::service::ServiceOptions options;
        options.version = "test";
        // Takes over the claimed endpoint. The host made next works on this service, so the order
        // of these two lines is fixed.
        service = std::make_unique<tavo::service::ControlService> (std::move (claim.endpoint), window.getDeviceManager(), options);
        host = std::make_unique<tavo::RemoteControlHost> (*service);
        // The callback holds this object and a reference to the settings, so both must be alive
        // whenever the dialog applies. The settings are read again at each call, and problems add
        // up over the calls until a test clears them.
        window.onRemoteControlChanged = [this, &settings]
        { problems.addArray (host->apply (tavo::remoteListeners (tavo::settingsKeys::readRemoteSettings (settings)))); };
    }

    ~ServedRemoteControl()
    {
        // The reverse of construction: the host refers to the service and goes first. The folder
        // is deleted last, after the service that claimed its endpoint there.
        host.reset();
        service.reset();
        if (savedRuntime.isNotEmpty())
            ::setenv ("XDG_RUNTIME_DIR", savedRuntime.toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_RUNTIME_DIR");
        runtime.deleteRecursively();
    }

    std::unique_ptr<tavo::service::ControlService> service;
    std::unique_ptr<tavo::RemoteControlHost> host;
    juce::StringArray problems;

private:
    juce::File runtime = juce::File::createTempFile ("runtime");
    juce::String savedRuntime;
};

/** Opens the dialog and works it: the gesture gets it once it shows. */
bool workDialog (MainAppWindow& window, std::function<void (RemoteControl&)> gesture)
{
    // Set up before the command is invoked, because *shown is read as soon as the invocation
    // returns; the gesture must have run by then. A gesture also has to close the dialog, with OK
    // in these tests.
    auto shown = tavo::test::whenDialogShows ("Remote Control", [gesture] (juce::DialogWindow& dialog)
    {
        gesture (*dynamic_cast<RemoteControl*> (dialog.getContentComponent()));
    });
    return window.getCommandManager().invokeDirectly (CommandIds::remoteControl, false) && *shown;
}

void typePort (juce::TextEditor& field, int port)
{
    // Emptied first, without a change message; the typed digits would otherwise join the port
    // already shown.
    field.setText ({}, false);
    tavo::test::typeText (field, juce::String (port));
}

bool isPage (const juce::String& response)
{
    return response.startsWith ("HTTP/1.1 200") && response.contains ("<title>Tavo Remote</title>");
}
} // namespace

TEST_F (WindowFixture, TheWebPageEnabledInRemoteControlIsServedOnThisComputerAndStopsWhenTurnedOff)
{
    // Declared before the storage that works on the file, so it is destroyed, and the file
    // deleted, after it.
    const juce::TemporaryFile settingsFile (".xml");
    tavo::FileSettingsStorage storage (settingsFile.getFile(), {});
    app.storedSettings = &storage.values();
    openWindow().setVisible (true);
    ServedRemoteControl served (*window, storage.values());
    const int port = freePort();

    ASSERT_TRUE (workDialog (*window, [port] (RemoteControl& c)
    {
        tavo::test::clickWithMouse (c.webToggle);
        typePort (c.webPort, port);
        tavo::test::clickWithMouse (c.okButton);
    }));
    EXPECT_TRUE (served.problems.isEmpty()) << served.problems.joinIntoString ("; ");
    // An assertion, since the next line dereferences the result.
    ASSERT_NE (served.host->webRemote(), nullptr);
    EXPECT_EQ (served.host->webRemote()->url(), "http://127.0.0.1:" + juce::String (port) + "/") << "no token on loopback";
    EXPECT_TRUE (isPage (fetch (port, "/"))) << fetch (port, "/");

    // Another port: the page moves there, the old port is free.
    const int moved = freePort();
    ASSERT_TRUE (workDialog (*window, [moved] (RemoteControl& c)
    {
        typePort (c.webPort, moved);
        tavo::test::clickWithMouse (c.okButton);
    }));
    EXPECT_TRUE (isPage (fetch (moved, "/")));
    // The empty reply also shows the port to be free again, which the next step needs for its own
    // listener.
    EXPECT_EQ (fetch (port, "/"), "");

    // A port someone else holds: said, and nothing served.
    juce::StreamingSocket holder;
    // Holds the first port while the dialog asks for it, so that the host's attempt to listen
    // there must fail.
    ASSERT_TRUE (holder.createListener (port, "127.0.0.1"));
    ASSERT_TRUE (workDialog (*window, [port] (RemoteControl& c)
    {
        typePort (c.webPort, port);
        tavo::test::clickWithMouse (c.okButton);
    }));
    // The failure does not leave the earlier page running: it is gone from the port it was moved
    // to as well.
    EXPECT_EQ (served.host->webRemote(), nullptr);
    ASSERT_EQ (served.problems.size(), 1) << served.problems.joinIntoString ("; ");
    EXPECT_TRUE (served.problems[0].startsWith ("No web page: cannot listen on 127.0.0.1 port " + juce::String (port))) << served.problems[0];
    EXPECT_EQ (fetch (moved, "/"), "");
    holder.close();
    // Cleared so that the last check of this test covers the two dialogs below alone.
    served.problems.clear();

    // Turned off: nothing listens.
    ASSERT_TRUE (workDialog (*window, [moved] (RemoteControl& c)
    {
        // The web toggle is not clicked, as the setting stayed on through the failed attempt; a
        // port that can be had is enough to serve the page again.
        typePort (c.webPort, moved);
        tavo::test::clickWithMouse (c.okButton);
    }));
    EXPECT_TRUE (isPage (fetch (moved, "/")));
    ASSERT_TRUE (workDialog (*window, [] (RemoteControl& c)
    {
        // The same click that enabled the page now turns it off, because the dialog opens with the
        // stored state. The stored setting, the host and the port itself are then each checked.
        tavo::test::clickWithMouse (c.webToggle);
        tavo::test::clickWithMouse (c.okButton);
    }));
    EXPECT_FALSE (tavo::settingsKeys::readRemoteSettings (storage.values()).webEnabled);
    EXPECT_EQ (served.host->webRemote(), nullptr);
    EXPECT_EQ (fetch (moved, "/"), "");
    EXPECT_TRUE (served.problems.isEmpty()) << served.problems.joinIntoString ("; ");
}

TEST_F (WindowFixture, TheWebPageOnEveryInterfaceIsServedOnlyWithThePairingTokenTheDialogShows)
{
    // Listening on every interface is for a network of the test's own: ./test runs the suite in
    // one, where this computer has no address but loopback.
    for (const auto& address : juce::IPAddress::getAllAddresses (false))
        if (! address.toString().startsWith ("127."))
            GTEST_SKIP() << "this computer is on a network (" << address.toString() << "); run in a private network namespace, as ./test does";

    const juce::TemporaryFile settingsFile (".xml");
    tavo::FileSettingsStorage storage (settingsFile.getFile(), {});
    app.storedSettings = &storage.values();
    openWindow().setVisible (true);
    ServedRemoteControl served (*window, storage.values());
    const int port = freePort();

    juce::String token, shownUrl;
    ASSERT_TRUE (workDialog (*window, [&] (RemoteControl& c)
    {
        tavo::test::clickWithMouse (c.webToggle);
        typePort (c.webPort, port);
        // One step down from loopback reaches "all interfaces" when the computer has no other
        // address to list, which the check at the top of the test ensures.
        tavo::test::pressKey (c.interfaceBox, juce::KeyPress (juce::KeyPress::downKey)); // all interfaces
        tavo::test::settle();
        // Read before OK is clicked, while the dialog and its fields still exist.
        token = c.tokenField.getText();
        shownUrl = c.urlField.getText();
        tavo::test::clickWithMouse (c.okButton);
    }));
    EXPECT_EQ (tavo::settingsKeys::readRemoteSettings (storage.values()).interface, "0.0.0.0");
    ASSERT_EQ (token.length(), 32);
    EXPECT_TRUE (shownUrl.endsWith (":" + juce::String (port) + "/?token=" + token)) << shownUrl;
    EXPECT_TRUE (served.problems.isEmpty()) << served.problems.joinIntoString ("; ");

    const struct
    {
        const char* what;
        juce::String target;
        bool served;
    } cases[] = {
        { "no token", "/", false },
        { "a wrong token", "/?token=" + juce::String::repeatedString ("x", 32), false },
        { "the token cut short", "/?token=" + token.dropLastCharacters (1), false },
        { "the page's file without a token", "/app.js", false },
        { "the token the dialog shows", "/?token=" + token, true },
    };
    for (const auto& c : cases)
    {
        const auto response = fetch (port, c.target);
        if (c.served)
            EXPECT_TRUE (isPage (response)) << c.what << ": " << response;
        else
            EXPECT_TRUE (response.startsWith ("HTTP/1.1 403")) << c.what << ": " << response;
    }

    // A new token: the old one no longer opens the page.
    juce::String renewed;
    ASSERT_TRUE (workDialog (*window, [&renewed] (RemoteControl& c)
    {
        tavo::test::clickWithMouse (c.newTokenButton);
        renewed = c.tokenField.getText();
        tavo::test::clickWithMouse (c.okButton);
    }));
    // Must hold before the next two checks, which expect opposite answers for the two tokens. The
    // 403 for the old one also shows that the server is still listening.
    ASSERT_NE (renewed, token);
    EXPECT_TRUE (fetch (port, "/?token=" + token).startsWith ("HTTP/1.1 403"));
    EXPECT_TRUE (isPage (fetch (port, "/?token=" + renewed)));
}
