/*
 * Drives an UpdateChecker through whole update checks against a web server on the loopback
 * address, with fake dialogs and a fake host in place of the user and the program. A test sets the
 * host state and the answers, serves a version file and perhaps a package, then starts the check
 * and processes each finished download. Results are read from the recorded boxes, the log, the
 * requests the server saw and the files left on disk. Installers really run: a shell script leaves
 * a marker file. Table tests share one fixture between rows, so they reset the state a row depends
 * on.
 */
#include "support/LoopbackHttpServer.h"
#include "support/UpdateTestSupport.h"
#include "support/LogCapture.h"
#include "platform/Notifier.h"
#include "update/UpdateChecker.h"

using namespace tavo;
using namespace updatetest;
using Choice = UpdateDialogs::Choice;

namespace
{
/** Starts installers with the system's launcher and remembers which. */
struct RecordingLauncher : InstallerLauncher
{
    bool launch (const juce::File& installer) override
    {
        launched.add (installer.getFullPathName());
        return systemInstallerLauncher().launch (installer);
    }
    juce::StringArray launched;
};

// Polls on the calling thread every 5 ms and tests the condition before the clock, so one that
// already holds succeeds at once. False means that the time ran out; the callers wrap it in an
// expectation.
bool waitFor (std::function<bool()> condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

// Values go into the XML unescaped, so names, versions and files must not hold quotes or markup.
// The default empty signature serves tests that do not get as far as checking that package.
juce::String entry (const juce::String& name, const juce::String& version, const juce::String& file = "x.zip", const juce::String& signature = {})
{
    return "<" + name + " Version=\"" + version + "\" URL=\"" + file + "\" Signature=\"" + signature + "\"/>";
}
} // namespace

// Each test gets a new fixture with its own server, temporary home and keys. The checker is made
// by makeChecker and not by the constructor, so that a test can first alter the configuration.
class UpdateCheckerTest : public ::testing::Test
{
protected:
    UpdateCheckerTest()
    {
        // Loopback only: no proxy may take the requests elsewhere.
        for (auto* name : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
            ::unsetenv (name);
    }

    // Describes a Linux build at version 1.0.26, the baseline for the tests: 1.0.27 counts as
    // newer, 1.0.26 as equal and 1.0.25 as older.
    UpdateConfig config() const
    {
        UpdateConfig c;
        c.hostBase = server.getBase();
        c.publicKey = keys.publicKey;
        c.applicationVersion = "1.0.26";
        c.operatingSystemName = "Linux";
        return c;
    }

    // Both folders lie under the temporary home, so version files and packages stay out of the
    // real cache and downloads.
    UpdatePaths paths() const { return { home.getFile().getChildFile (".cache/Vark"), home.getFile().getChildFile ("Downloads") }; }

    UpdateChecker& makeChecker (UpdateConfig c)
    {
        // The checker works on the fixture's own host, dialogs and launcher, so tests may change
        // these after this call as well. A new checker is built before the previous one is
        // destroyed.
        checker = std::make_unique<UpdateChecker> (host, std::move (c), UpdateChecker::Seams { paths(), &dialogs, &launcher });
        return *checker;
    }

    UpdateChecker& makeChecker() { return makeChecker (config()); }

    void serveVersionFile (const juce::String& linuxEntries)
    {
        // The Windows entry is a decoy: if the checker read it on Linux, the up-to-date cases
        // would see 9.9.9 and offer an update.
        server.serve ("/support/Version.xml", "<?xml version=\"1.0\"?>\n<Versions><Windows>" + entry ("TavoRemote", "9.9.9", "win.zip")
                                                  + "</Windows><Linux>" + linuxEntries + "</Linux></Versions>");
    }

    /** An installer script that leaves a marker file when it runs. */
    juce::String installerScript() const
    {
        return "#!/bin/sh\necho installed > '" + marker().getFullPathName() + "'\n";
    }

    // Lies outside the downloads folder, so it neither changes the file counts taken there nor
    // disappears when that folder is cleared.
    juce::File marker() const { return home.getFile().getChildFile ("installed-marker"); }

    /** Serves a package and returns its version-file entry, signed as `signedVersion` by `key`. */
    juce::String offerPackage (const juce::String& name, const juce::String& version, const juce::MemoryBlock& zip,
                               LoopbackHttpServer::Response response, const juce::String& signedVersion,
                               const PackageSecretKey& key)
    {
        // The response brings the status and the truncation; its body is replaced by the archive.
        // The entry states version while the signature covers signedVersion, so passing 1.0.28 for
        // a 1.0.27 offer gives a well-formed signature that does not match.
        const auto file = name + "-" + version + ".zip";
        response.body = zip;
        server.serve ("/go/wp-content/uploads/" + file, response);
        return entry (name, version, file, signBytes (zip, { name, signedVersion }, key));
    }

    juce::String offerPackage (const juce::String& name, const juce::String& version, const juce::MemoryBlock& zip)
    {
        return offerPackage (name, version, zip, {}, version, keys.secretKey);
    }

    /** Runs a check to its end: the version file and, when one was started, the package. */
    void runCheck()
    {
        checker->startUpdateCheck();
        // Processing one download may start the next, so the state is asked again each round. Two
        // rounds cover a version file and a package; the limit of 3 keeps a checker that goes on
        // downloading from looping without end. A check that starts nothing skips the loop.
        for (int round = 0; round < 3 && (checker->isVersionXmlDownloading() || checker->isUpdateDownloading()); ++round)
        {
            // A failed assertion leaves only this helper; the calling test runs on to its own
            // expectations.
            ASSERT_TRUE (waitFor ([this] { return checker->isDownloadFinished(); }));
            checker->processFinishedDownload();
        }
    }

    LoopbackHttpServer server;
    TempFolder home;
    KeyPair keys;
    FakeDialogs dialogs;
    FakeHost host;
    RecordingLauncher launcher;
    LogCapture log;
    // Declared last, so it is destroyed first, while the host, dialogs, launcher and server it
    // works with still exist.
    std::unique_ptr<UpdateChecker> checker;
};

TEST_F (UpdateCheckerTest, VersionFileCases)
{
    const struct
    {
        const char* description;
        juce::String entries;
        std::optional<juce::uint32> driver;
        bool requested; // after "Check for Updates"
        bool ignoreApp;
        int status;
        juce::StringArray boxes;
        const char* logged;
    } cases[] = {
        { "up to date, automatic check", entry ("TavoRemote", "1.0.26"), {}, false, false, 200, {}, "Parsing [Version.xml]." },
        { "up to date, after the command", entry ("TavoRemote", "1.0.26"), {}, true, false, 200, { "Version Up-to-date" }, "" },
        { "an older version is never offered", entry ("TavoRemote", "1.0.25"), {}, true, false, 200, { "Version Up-to-date" }, "" },
        { "newer but ignored, automatic check", entry ("TavoRemote", "1.0.27"), {}, false, true, 200, {}, "" },
        { "newer, after the command", entry ("TavoRemote", "1.0.27"), {}, true, false, 200, { "New version available" }, "User informed of new version [1.0.27]" },
        { "1.1 is newer", entry ("TavoRemote", "1.1"), {}, false, false, 200, { "New version available" }, "User informed of new version [1.1.0]" },
        { "2 is newer", entry ("TavoRemote", "2"), {}, false, false, 200, { "New version available" }, "User pressed CANCEL" },
        { "driver equal", entry ("V3Setup", "3.2.1.0") + entry ("TavoRemote", "1.0.26"), 0x03020100u, false, false, 200, {}, "" },
        { "driver newer", entry ("V3Setup", "3.2.1.1") + entry ("TavoRemote", "1.0.26"), 0x03020100u, false, false, 200, { "New driver available" }, "User informed of new driver version [3.2.1.1]" },
        { "generation 2 reads V2Setup", entry ("V3Setup", "1.0.0.0") + entry ("V2Setup", "2.1.0.1"), 0x02010000u, false, false, 200, { "New driver available" }, "User pressed driver CANCEL" },
        { "generation 1: no driver check", entry ("V2Setup", "9.0.0.0") + entry ("V3Setup", "9.0.0.0"), 0x01020304u, false, false, 200, {}, "" },
        { "no PCIe device: no driver check", entry ("V3Setup", "9.0.0.0"), {}, false, false, 200, {}, "" },
        { "driver cancelled, then the application", entry ("V3Setup", "3.2.1.1") + entry ("TavoRemote", "1.0.27"), 0x03020100u, false, false, 200, { "New driver available", "New version available" }, "" },
        { "status 404", entry ("TavoRemote", "1.0.27"), {}, true, false, 404, {}, "Download of [Version.xml] failed: the server answered 404." },
        { "status 500", entry ("TavoRemote", "1.0.27"), {}, true, false, 500, {}, "Download of [Version.xml] failed: the server answered 500." },
    };

    for (const auto& c : cases)
    {
        // Boxes and host are shared by the rows, so a leftover ignore flag or request would change
        // the next result.
        dialogs.boxes.clear();
        host = {};
        host.driver = c.driver;
        host.requested = c.requested;
        host.ignoreApp = c.ignoreApp;
        serveVersionFile (c.entries);
        // Replaces the file just served at the same path, so the error status arrives without a
        // body.
        if (c.status != 200)
            server.serve ("/support/Version.xml", LoopbackHttpServer::Response { c.status, {}, false });
        const auto requestsBefore = server.getRequests().size();

        // No answers are queued in this test and the fake dialogs then cancel, which is why a
        // driver box can be followed by the application's box.
        makeChecker();
        runCheck();

        EXPECT_EQ (dialogs.titles(), c.boxes) << c.description;
        EXPECT_TRUE (log.contains (c.logged)) << c.description << "\n" << log.text();
        // Only rows that show the up-to-date box are checked here: that box answers the command,
        // so the flag must be down afterwards.
        EXPECT_FALSE (host.requested && c.boxes.contains ("Version Up-to-date")) << c.description << ": the request stays pending";
        // Cancel everywhere: nothing but the version file was asked for, nothing quits.
        EXPECT_EQ (server.getRequests().size(), requestsBefore + 1) << c.description;
        EXPECT_EQ (host.quitRequests, 0) << c.description;
    }

    EXPECT_TRUE (dialogs.boxes.empty());
    makeChecker();
    host.requested = true;
    serveVersionFile (entry ("TavoRemote", "1.0.27"));
    runCheck();
    ASSERT_EQ (dialogs.boxes.size(), 1u);
    EXPECT_EQ (dialogs.boxes[0].text, "A new version of the Tavo Remote application is available.\n\nWould you like to download and install the new version?");
    EXPECT_TRUE (dialogs.boxes[0].question);
}

TEST_F (UpdateCheckerTest, IgnoreIsRememberedForTheApplicationAndTheDriver)
{
    host.driver = 0x03020100u;
    serveVersionFile (entry ("V3Setup", "3.2.1.1") + entry ("TavoRemote", "1.0.27"));
    // Answers are used up in the order of the boxes: the driver is asked about first, the
    // application second.
    dialogs.answers = { Choice::ignore, Choice::ignore };
    makeChecker();
    runCheck();
    EXPECT_TRUE (host.ignoreDrv);
    EXPECT_TRUE (host.ignoreApp);
    EXPECT_TRUE (log.contains ("User pressed driver IGNORE") && log.contains ("User pressed IGNORE"));

    // The next automatic check is silent about both.
    dialogs.boxes.clear();
    // The checker and the version file are the same as before; the ignore flags that the first run
    // left in the host are what keeps this one silent.
    runCheck();
    EXPECT_TRUE (dialogs.boxes.empty());
}

TEST_F (UpdateCheckerTest, TheRequestCarriesTheSerialNumbersAndTheUserAgent)
{
    // Each pair holds an SN and an XSN number, with 0xFFFFFFFF for none. The hex digits split as
    // 2, 3 and 3, and the last two parts are padded to four: 0x0A101001 is 0a, 101, 001 and
    // becomes 0a01010001. 0x12345FFF, whose last part is FFF, yields no parameter, while one
    // number may appear both as SN and as XSN.
    host.active = { { 0x0A101001u, 0xFFFFFFFFu }, { 0xFFFFFFFFu, 0x12345FFFu }, { 0x0B102002u, 0x0A101001u } };
    serveVersionFile (entry ("TavoRemote", "1.0.26"));
    makeChecker();
    runCheck();

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].target, "/support/Version.xml?SN=0a01010001&SN=0b01020002&XSN=0a01010001");
    EXPECT_TRUE (requests[0].headers.contains ("User-Agent: Tavo Remote/1.0.26 (Linux)\r\n")) << requests[0].headers;
}

TEST_F (UpdateCheckerTest, WithoutAServerTheLastGoodCopyAnswers)
{
    auto c = config();
    {
        juce::StreamingSocket probe; // a free port with no listener behind it
        // Port 0 lets the system choose. The block must end before the check runs, because the
        // probe itself listens until then.
        ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
        c.hostBase = "http://127.0.0.1:" + juce::String (probe.getBoundPort());
    }
    host.requested = true;

    // No copy at all: nothing to say.
    makeChecker (c);
    runCheck();
    EXPECT_TRUE (dialogs.boxes.empty());
    EXPECT_TRUE (log.contains ("Download of [Version.xml] failed: no answer from the server."));

    // A good copy from an earlier check is renamed to Version.xml.old and answers.
    const auto versionFile = checker->getVersionFile();
    const juce::String good = "<Versions><Linux>" + entry ("TavoRemote", "1.0.27") + "</Linux><Note Text=\"padding to pass the size rule\"/></Versions>";
    // Guards the test's own data: without the Note element the text would be 91 bytes, which the
    // size rule rejects; with it, 135.
    ASSERT_GT (good.length(), 128);
    versionFile.replaceWithText (good);
    runCheck();
    EXPECT_EQ (dialogs.titles(), juce::StringArray ("New version available"));
    EXPECT_TRUE (log.contains ("Using the previous copy [Version.xml.old]."));

    // A copy of 128 bytes or less is not trusted to be a version file.
    dialogs.boxes.clear();
    // The old copy left by the run before is still a good one and could answer in place of the
    // short file.
    versionFile.getSiblingFile ("Version.xml.old").deleteFile();
    versionFile.replaceWithText ("<Versions><Linux>" + entry ("TavoRemote", "1.0.27") + "</Linux></Versions>");
    ASSERT_LE (versionFile.getSize(), 128);
    runCheck();
    EXPECT_TRUE (dialogs.boxes.empty());
}

TEST_F (UpdateCheckerTest, NoServerOrKeyBuiltInMeansNoCheckAndTheCommandSaysSo)
{
    auto noServer = config();
    noServer.hostBase = {};
    auto noKey = config();
    noKey.publicKey.reset();
    const struct
    {
        UpdateConfig config;
        const char* logged;
        const char* said;
    } cases[] = {
        { noServer, "Update check skipped: this build names no update server.", "names no update server" },
        { noKey, "Update check skipped: this build has no key to check update packages with.", "has no key to check update packages" },
    };
    for (const auto& c : cases)
        for (const bool requested : { false, true })
        {
            // These messages go through the Notifier and not through the update dialogs, so a
            // recording one is put in place for the round. It is declared before the scope object
            // that refers to it and so outlives it.
            RecordingNotifier boxes;
            const ScopedNotifier scopedBoxes (boxes);
            host.requested = requested;
            makeChecker (c.config);
            // Called directly instead of through runCheck, to see that no download was started at
            // all.
            checker->startUpdateCheck();

            EXPECT_FALSE (checker->isVersionXmlDownloading());
            EXPECT_TRUE (log.contains (c.logged)) << c.said;
            EXPECT_TRUE (server.getRequests().empty());
            // "Check for Updates" gets its answer, the automatic check stays quiet.
            const auto said = boxes.taken();
            ASSERT_EQ (said.size(), requested ? 1u : 0u) << c.said;
            if (requested)
            {
                EXPECT_TRUE (said[0].text.contains (c.said)) << said[0].text;
            }
            // Saying why the check was skipped counts as the answer, so the request must not stay
            // set.
            EXPECT_FALSE (host.requested);
            EXPECT_TRUE (dialogs.boxes.empty());
        }
}

TEST_F (UpdateCheckerTest, PackageCases)
{
    // A proper key pair that the checker is not configured with, so its signatures are well formed
    // but do not match.
    const KeyPair strangers;
    const auto good = makeZip ({ { "setup.sh", installerScript() }, { "data/readme.txt", "read me" } });
    const auto escaping = makeZip ({ { "setup.sh", installerScript() }, { "../escaped.sh", "x" } });
    auto linked = makeZip ({ { "setup.sh", installerScript() }, { "data", "/etc" } });
    markAsLink (linked, 1);
    auto oversized = makeZip ({ { "setup.sh", installerScript() }, { "a.bin", "a" }, { "b.bin", "b" } });
    // 700 MiB and 400 MiB together claim 1100 MiB, over the limit of 1024, while neither does so
    // alone.
    claimSize (oversized, 1, 700u << 20);
    claimSize (oversized, 2, 400u << 20);
    auto laterFails = makeZip ({ { "setup.sh", installerScript() }, { "data/readme.txt", "read me" }, { "data/more.txt", "longer than declared" } });
    // setup.sh and data/readme.txt come before the entry that fails, so a refusal at this point
    // must also undo what was already written.
    claimSize (laterFails, 2, 4);
    const auto userHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory); // the test process's private one
    const auto homeEntry = makeZip ({ { "setup.sh", installerScript() }, { "~/escaped.sh", "x" } });
    // Aims at the same file in the process's home as the ~/ entry, so one expectation below covers
    // both.
    const auto absolute = makeZip ({ { "setup.sh", installerScript() }, { userHome.getChildFile ("escaped.sh").getFullPathName(), "x" } });
    const auto twice = makeZip ({ { "setup.sh", installerScript() }, { "setup.sh", "#!/bin/sh\n" } });

    const struct
    {
        const char* description;
        juce::MemoryBlock zip;
        LoopbackHttpServer::Response response;
        const char* signedVersion;
        const PackageSecretKey& key;
        bool installs;
        const char* logged;
    } cases[] = {
        { "a good package", good, {}, "1.0.27", keys.secretKey, true, "Terminating application." },
        { "a truncated download", good, { 200, {}, true }, "1.0.27", keys.secretKey, false, "the connection ended after" },
        { "status 404", good, { 404, {}, false }, "1.0.27", keys.secretKey, false, "App download failed [TavoRemote-1.0.27.zip] result [404]!" },
        { "status 500", good, { 500, {}, false }, "1.0.27", keys.secretKey, false, "App download failed [TavoRemote-1.0.27.zip] result [500]!" },
        { "a bad signature", good, {}, "1.0.27", strangers.secretKey, false, "refused, nothing unpacked or started: the signature does not match" },
        { "signed for another version", good, {}, "1.0.28", keys.secretKey, false, "refused, nothing unpacked or started: the signature does not match" },
        { "a ../ entry, validly signed", escaping, {}, "1.0.27", keys.secretKey, false, "entry [../escaped.sh] leads out of the folder" },
        { "a symbolic link, validly signed", linked, {}, "1.0.27", keys.secretKey, false, "entry [data] is a link" },
        { "an oversized archive, validly signed", oversized, {}, "1.0.27", keys.secretKey, false, "unpacks to 1024 MiB or more" },
        { "a ~/ entry, validly signed", homeEntry, {}, "1.0.27", keys.secretKey, false, "entry [~/escaped.sh] names a home folder" },
        { "an absolute entry, validly signed", absolute, {}, "1.0.27", keys.secretKey, false, "has an absolute name" },
        { "a later entry that fails, validly signed", laterFails, {}, "1.0.27", keys.secretKey, false, "entry [data/more.txt]: it is longer than the archive says" },
        { "an entry written twice, validly signed", twice, {}, "1.0.27", keys.secretKey, false, "entry [setup.sh]: an earlier entry has the same name" },
    };

    const auto downloads = paths().downloadsFolder;
    for (const auto& c : cases)
    {
        // Each row starts without a downloads folder, so whatever is counted there afterwards
        // comes from this row. The marker and the escaped file are removed for the same reason.
        downloads.deleteRecursively();
        marker().deleteFile();
        userHome.getChildFile ("escaped.sh").deleteFile();
        host = {};
        launcher.launched.clear();
        // Accepts the offer; without this answer the box would be cancelled and no package
        // fetched.
        dialogs.answers = { Choice::downloadNow };
        serveVersionFile (offerPackage ("TavoRemote", "1.0.27", c.zip, c.response, c.signedVersion, c.key));

        makeChecker();
        runCheck();

        EXPECT_TRUE (log.contains (c.logged)) << c.description << "\n" << log.text();
        EXPECT_EQ (host.quitRequests, c.installs ? 1 : 0) << c.description;
        EXPECT_EQ (launcher.launched.size(), c.installs ? 1 : 0) << c.description;
        // From the unpacked folder, the ../ entry would land in Downloads, where the file count
        // below catches it. This line watches the folder above that, and the next one the
        // process's home.
        EXPECT_FALSE (home.getFile().getChildFile ("escaped.sh").exists()) << c.description;
        EXPECT_FALSE (userHome.getChildFile ("escaped.sh").exists()) << c.description;
        if (c.installs)
        {
            // The package is deleted; its entries are in a new private folder beside it.
            EXPECT_TRUE (waitFor ([this] { return marker().existsAsFile(); })) << c.description << ": the installer ran";
            ASSERT_EQ (filesIn (downloads), 1) << c.description;
            // The folder's full name is not known in advance, so it is taken from the path given
            // to the launcher.
            const auto unpacked = juce::File (launcher.launched[0]).getParentDirectory();
            EXPECT_EQ (unpacked.getParentDirectory(), downloads);
            EXPECT_TRUE (unpacked.getFileName().startsWith ("TavoRemote-1.0.27-")) << unpacked.getFullPathName();
            EXPECT_EQ (permissionsOf (unpacked), 0700);
            EXPECT_EQ (juce::File (launcher.launched[0]).getFileName(), "setup.sh");
            EXPECT_EQ (unpacked.getChildFile ("data/readme.txt").loadFileAsString(), "read me");
        }
        else
            EXPECT_EQ (filesIn (downloads), 0) << c.description << ": nothing of the package is left";
    }
}

TEST_F (UpdateCheckerTest, AFileOfThePackagesNameInTheDownloadsFolderIsNeverTouched)
{
    // A version file only has to name a plain file to aim at one the user keeps in ~/Downloads.
    const KeyPair strangers;
    const auto zip = makeZip ({ { "setup.sh", installerScript() } });
    const auto downloads = paths().downloadsFolder;
    const auto report = downloads.getChildFile ("report.pdf");
    const auto elsewhere = home.getFile().getChildFile ("elsewhere.pdf");

    const struct
    {
        const char* description;
        LoopbackHttpServer::Response response;
        const PackageSecretKey& key;
        const char* keptAs; // the name the verified package was given; empty: none
    } answers[] = {
        { "a bad signature", {}, strangers.secretKey, "" },
        { "status 404", { 404, {}, false }, keys.secretKey, "" },
        { "a truncated download", { 200, {}, true }, keys.secretKey, "" },
        { "a good package", {}, keys.secretKey, "report (3).pdf" },
    };
    // The four answers are tried with report.pdf as a file and as a link, eight rounds in all.
    // Writing through the link would change elsewhere.pdf; replacing the link would lose it.
    for (const bool reportIsALink : { false, true })
        for (const auto& a : answers)
        {
            const auto description = juce::String (a.description) + (reportIsALink ? " (report.pdf a link)" : " (report.pdf a file)");
            downloads.deleteRecursively();
            downloads.createDirectory();
            marker().deleteFile();
            elsewhere.replaceWithText ("the user's other report");
            if (reportIsALink)
            {
                ASSERT_TRUE (elsewhere.createSymbolicLink (report, true));
            }
            else
                report.replaceWithText ("the user's report");
            // report.pdf and this one are both taken, so the next free name for a package is
            // report (3).pdf.
            downloads.getChildFile ("report (2).pdf").replaceWithText ("the user's second report");
            launcher.launched.clear();
            host = {};
            dialogs.answers = { Choice::downloadNow };

            auto response = a.response;
            response.body = zip;
            server.serve ("/go/wp-content/uploads/report.pdf", response);
            // The signature covers the entry name and the version but not the file name, so the
            // good package verifies although it is called report.pdf.
            serveVersionFile (entry ("TavoRemote", "1.0.27", "report.pdf", signBytes (zip, { "TavoRemote", "1.0.27" }, a.key)));
            makeChecker();
            runCheck();

            EXPECT_EQ (report.isSymbolicLink(), reportIsALink) << description;
            EXPECT_EQ (report.loadFileAsString(), reportIsALink ? "the user's other report" : "the user's report") << description;
            EXPECT_EQ (elsewhere.loadFileAsString(), "the user's other report") << description;
            EXPECT_EQ (downloads.getChildFile ("report (2).pdf").loadFileAsString(), "the user's second report") << description;

            const bool installs = juce::String (a.keptAs).isNotEmpty();
            EXPECT_EQ (launcher.launched.size(), installs ? 1 : 0) << description << "\n" << log.text();
            // Left: the user's two files and, after an install, the folder the installer runs in.
            EXPECT_EQ (filesIn (downloads), installs ? 3 : 2) << description;
            if (installs)
            {
                EXPECT_TRUE (log.contains ("Package [report.pdf] saved as [" + juce::String (a.keptAs) + "].")) << log.text();
                // The saved package is removed again, which is why the count above is 3 and not 4.
                EXPECT_TRUE (log.contains ("Delete [" + juce::String (a.keptAs) + "].")) << log.text();
                // The installer is a separate process. Waiting for its marker also keeps the next
                // round from deleting the folder before the script has run.
                EXPECT_TRUE (waitFor ([this] { return marker().existsAsFile(); })) << description;
            }
            report.deleteFile();
        }
}

TEST_F (UpdateCheckerTest, ADriverIsInstalledBeforeTheProgramQuits)
{
    host.driver = 0x03020100u;
    // The installer is the first entry of the archive and not a file of a fixed name; here it is
    // called driver-setup.sh.
    const auto package = makeZip ({ { "driver-setup.sh", installerScript() } });
    // The application is newer as well, so it would be offered next if the accepted driver did not
    // hold it back.
    serveVersionFile (offerPackage ("V3Setup", "3.2.1.1", package) + entry ("TavoRemote", "1.0.27"));
    dialogs.answers = { Choice::downloadNow };
    makeChecker();

    // Stepped by hand instead of with runCheck, so that the state between the two downloads can be
    // checked.
    checker->startUpdateCheck();
    ASSERT_TRUE (waitFor ([this] { return checker->isDownloadFinished(); }));
    checker->processFinishedDownload();
    // The driver's package is on its way; nothing quits yet, and the application is not offered.
    EXPECT_TRUE (checker->isUpdateDownloading());
    EXPECT_EQ (host.quitRequests, 0);
    EXPECT_EQ (dialogs.titles(), juce::StringArray ("New driver available"));

    // This time the finished download is the driver package; processing it verifies the signature,
    // starts the installer and asks the host to quit.
    ASSERT_TRUE (waitFor ([this] { return checker->isDownloadFinished(); }));
    checker->processFinishedDownload();
    EXPECT_TRUE (log.contains ("Signature of [V3Setup-3.2.1.1.zip] verified for V3Setup 3.2.1.1."));
    EXPECT_TRUE (waitFor ([this] { return marker().existsAsFile(); }));
    EXPECT_EQ (host.quitRequests, 1);
}

TEST_F (UpdateCheckerTest, APackageNameThatIsNotAPlainFileNameIsNeverFetched)
{
    serveVersionFile (entry ("TavoRemote", "1.0.27", "../../.profile"));
    // The user accepts, so the refusal comes from the name and not from a cancelled box.
    dialogs.answers = { Choice::downloadNow };
    makeChecker();
    runCheck();
    EXPECT_TRUE (log.contains ("Package name [../../.profile] refused: not a plain file name."));
    EXPECT_EQ (server.getRequests().size(), 1u);
}

TEST_F (UpdateCheckerTest, AVersionFileLargerThan64KiBIsNotRead)
{
    // 70000 characters push the file past 65536 bytes. It names a newer version, so a checker that
    // read it would show a box.
    serveVersionFile (entry ("TavoRemote", "1.0.27") + "<Note Text=\"" + juce::String::repeatedString ("x", 70000) + "\"/>");
    host.requested = true;
    makeChecker();
    runCheck();
    EXPECT_TRUE (dialogs.boxes.empty());
    EXPECT_TRUE (log.contains ("larger than 65536 bytes"));
}
