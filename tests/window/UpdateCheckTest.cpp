/*
 * Runs the window's update check against a version file served on loopback and looks at the boxes
 * that result. A test opens the window, points its checker at the server, serves a version entry
 * and starts a check by the menu command, by a direct call or by the first refresh while showing.
 * The download runs beside the test and is completed by the window's refresh, so the tests keep
 * refreshing before they look at the boxes. The checker's own dialogs go to a fake that gives
 * prepared answers, while the window's notices go to the fixture's notifier.
 */
#include "WindowFixture.h"

#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/UpdateTestSupport.h"
#include "update/UpdateChecker.h"
#include "window/CommandIds.h"

namespace
{
/** The window's update checker pointed at a loopback server, its boxes answered by a fake. */
class UpdateWindowFixture : public WindowFixture
{
protected:
    UpdateWindowFixture()
    {
        // A proxy named in the environment could take the requests meant for the loopback server,
        // so these variables are removed for the whole test process.
        for (auto* name : { "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY" })
            ::unsetenv (name);
    }

    void pointCheckerAtServer()
    {
        // Call this after openWindow(), which creates the checker and gives it an empty
        // configuration; an earlier setup would have no checker to go to.
        tavo::UpdateConfig config;
        config.hostBase = server.getBase();
        config.publicKey = keys.publicKey;
        config.applicationVersion = "1.0.26";
        config.operatingSystemName = "Linux";
        const tavo::UpdatePaths paths { home.getFile().getChildFile ("cache/Vark"), home.getFile().getChildFile ("Downloads") };
        main->getUpdateChecker().configure (config, { paths, &dialogs, nullptr });
    }

    void serveVersionFile (const juce::String& linuxEntries)
    {
        server.serve ("/support/Version.xml", "<Versions><Linux>" + linuxEntries + "</Linux></Versions>");
    }

    /** Refreshes until the version file has been handled (the window's refresh completes downloads). */
    void refreshUntilHandled()
    {
        auto& checker = main->getUpdateChecker();
        // The limit is 20 s of real time, because the download does not follow the fixture's
        // manual clock. refreshNow() moves that clock by 3 ms, so none of the refreshes is dropped
        // as too close to the last.
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (checker.isVersionXmlDownloading() && juce::Time::getMillisecondCounter() < end)
        {
            juce::Thread::sleep (5);
            refreshNow();
        }
        // A failure here leaves this helper but not the test that called it.
        ASSERT_FALSE (checker.isVersionXmlDownloading());
    }

    LoopbackHttpServer server;
    updatetest::TempFolder home;
    updatetest::KeyPair keys;
    updatetest::FakeDialogs dialogs;
    LogCapture log;
};
} // namespace

TEST_F (UpdateWindowFixture, CheckForUpdatesShowsTheBoxForWhatTheServerOffers)
{
    pendingLinks->midiPorts = { &makeDevice() };
    openWindow();
    pointCheckerAtServer();

    // Up to date: the command's box.
    serveVersionFile ("<TavoRemote Version=\"1.0.26\" URL=\"a.zip\"/>");
    // The false asks for a synchronous call, so the check has been started by the time the
    // refreshing begins.
    ASSERT_TRUE (window->getCommandManager().invokeDirectly (CommandIds::checkForUpdates, false));
    refreshUntilHandled();
    EXPECT_EQ (dialogs.titles(), juce::StringArray ("Version Up-to-date"));
    EXPECT_FALSE (app.updateCheckRequested);

    // Newer, once ignored: the command clears the ignore setting and asks again.
    dialogs.boxes.clear();
    // With the setting on, the box can appear only if the command clears it first. The true
    // expected at the end therefore comes from the Ignore answer, not from this line.
    app.ignoreAppUpdate = true;
    serveVersionFile ("<TavoRemote Version=\"1.0.27\" URL=\"a.zip\"/>");
    dialogs.answers = { tavo::UpdateDialogs::Choice::ignore };
    ASSERT_TRUE (window->getCommandManager().invokeDirectly (CommandIds::checkForUpdates, false));
    refreshUntilHandled();
    EXPECT_EQ (dialogs.titles(), juce::StringArray ("New version available"));
    EXPECT_TRUE (app.ignoreAppUpdate) << "Ignore is kept for the settings file";

    // The request named the device's serial number.
    const auto requests = server.getRequests();
    ASSERT_FALSE (requests.empty());
    EXPECT_TRUE (requests.back().target.startsWith ("/support/Version.xml?SN=")) << requests.back().target;
}

TEST_F (UpdateWindowFixture, CheckForUpdatesWithNoServerSaysSoInABox)
{
    pendingLinks->midiPorts = { &makeDevice() };
    openWindow(); // its checker names no server, as a build given none

    ASSERT_TRUE (window->getCommandManager().invokeDirectly (CommandIds::checkForUpdates, false));
    const auto said = boxes.taken();
    ASSERT_EQ (said.size(), 1u);
    EXPECT_EQ (said[0].title, "No Update Check");
    EXPECT_EQ (said[0].text, "This build of Tavo Remote names no update server, so it cannot check for updates.");
    EXPECT_FALSE (app.updateCheckRequested);

    // The automatic check on the first refresh stays quiet.
    window->setVisible (true);
    // Showing the window lets the first refresh start the automatic check. The box count stays at
    // the one from the command.
    refreshNow();
    window->setVisible (false);
    EXPECT_EQ (boxes.taken().size(), 1u);
    EXPECT_TRUE (server.getRequests().empty());
}

TEST_F (UpdateWindowFixture, TheDriverVersionComesFromTheFirstThunderboltAdapter)
{
    makePcieDevice (0, 0x3114);
    driver.setControl (0, 48, 246, 0x03020100u);
    openWindow();
    pointCheckerAtServer();
    app.updateCheckRequested = false;

    const struct
    {
        const char* web;
        bool offered;
    } cases[] = { { "3.2.1.0", false }, { "3.2.1.1", true } };
    for (const auto& c : cases)
    {
        dialogs.boxes.clear();
        serveVersionFile ("<V3Setup Version=\"" + juce::String (c.web) + "\" URL=\"d.zip\"/>");
        main->startUpdateCheck();
        refreshUntilHandled();
        EXPECT_EQ (dialogs.titles().contains ("New driver available"), c.offered) << c.web;
    }
}

TEST_F (UpdateWindowFixture, TheAutomaticCheckRunsOnceOnTheFirstRefreshWhileShowing)
{
    pendingLinks->midiPorts = { &makeDevice() };
    openWindow();
    pointCheckerAtServer();
    serveVersionFile ("<TavoRemote Version=\"1.0.27\" URL=\"a.zip\"/>");

    // This refresh must not use up the one automatic check, which is still due once the window
    // shows.
    refreshNow(); // not showing yet: no check
    EXPECT_TRUE (server.getRequests().empty());

    window->setVisible (true);
    refreshNow();
    EXPECT_TRUE (main->getUpdateChecker().isVersionXmlDownloading());
    refreshUntilHandled();
    EXPECT_EQ (dialogs.titles(), juce::StringArray ("New version available"));

    for (int i = 0; i < 3; ++i)
        refreshNow();
    // The three further refreshes sent nothing: the count is still the single request of the first
    // check.
    EXPECT_EQ (server.getRequests().size(), 1u);
    window->setVisible (false);
}
