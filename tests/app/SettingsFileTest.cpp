/*
 * Runs the settings storage against real files: where the file lies, whether values survive a
 * restart, and what happens to damaged, hostile or unwritable files and to the file's access
 * rights. The fixture's open() makes a FileSettingsStorage on TavoRemote.xml in a temporary
 * folder. Opening reads the file or moves a bad one aside; saveIfNeeded() or the destructor writes
 * changes back. Scopes in the tests therefore decide when the file is written, and checks on its
 * content come after them.
 */
#include "app/SettingsStorage.h"
#include "app/SettingsStore.h"
#include "app/TavoRemoteApplication.h"
#include "settings/RemoteSettings.h"

#include "support/ForkedChild.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sys/stat.h>

namespace
{
// The settings file in a private folder.
class SettingsFolder : public TempFolderTest
{
protected:
    // The caller owns the storage, and destroying it writes unsaved changes. Two calls in one test
    // act like two runs of the program on the same file.
    std::unique_ptr<tavo::FileSettingsStorage> open()
    {
        return std::make_unique<tavo::FileSettingsStorage> (file, app.getPropertiesFileOptions ("TavoRemote"));
    }

    TavoRemoteApplication app;
    const juce::File file = folder.getChildFile ("TavoRemote.xml");
};
} // namespace

TEST (SettingsFile, IsTavoRemoteXmlInTheVarkFolderOfXdgConfigHome)
{
    TavoRemoteApplication app;
    const auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // The test needs the variable set by its surroundings; without it there is no folder to
    // compare the path with.
    ASSERT_TRUE (config.isNotEmpty());
    EXPECT_EQ (tavo::settingsFileFor (app.getPropertiesFileOptions ("TavoRemote")),
               juce::File (config).getChildFile ("Vark/TavoRemote.xml"));
}

TEST_F (SettingsFolder, ValuesSurviveARestartInJuceXmlLayout)
{
    {
        // The factory ignores the options it is given and opens the fixture's file. The second
        // function returns no window, so window settings stay out of it. Leaving the block
        // destroys the store, which saves.
        SettingsStore store (app, [this] (const auto&) { return open(); }, [] { return nullptr; });
        store.load();
        app.tcpipAddress = "10.0.0.7";
        // The count must be 2 for record 1 to be written, as records are saved from index 0 up to
        // the count.
        app.numConnections = 2;
        app.connections[1].serialNumber = 0x12345678;
    }
    ASSERT_TRUE (file.existsAsFile());

    // Another reader of the format finds the same values.
    juce::PropertiesFile plain (file, app.getPropertiesFileOptions ("TavoRemote"));
    EXPECT_TRUE (plain.isValidFile());
    EXPECT_EQ (plain.getValue ("TCPIPAddress"), "10.0.0.7");
    EXPECT_EQ (plain.getIntValue ("Connection1_SerialNumber"), 0x12345678);

    // The same application object is used again, so its values are wiped first; otherwise the
    // checks would pass even if load() read nothing.
    app.tcpipAddress = {};
    app.numConnections = 0;
    app.connections[1] = {};
    SettingsStore store (app, [this] (const auto&) { return open(); }, [] { return nullptr; });
    store.load();
    EXPECT_EQ (app.tcpipAddress, "10.0.0.7");
    EXPECT_EQ (app.numConnections, 2);
    EXPECT_EQ (app.connections[1].serialNumber, 0x12345678);
}

TEST_F (SettingsFolder, DamagedFileIsKeptAsideAndTheProgramStartsWithDefaults)
{
    struct Case { const char* description; const char* content; };
    const Case cases[] = { { "not XML", "\x01\x02 garbage" },
                           { "cut short", "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"Zoom\" val=\"1.5\"" },
                           { "another document", "<?xml version=\"1.0\"?>\n<SCENE/>\n" },
                           { "empty", "" } };

    for (const auto& c : cases)
    {
        // Emptying the folder frees the name TavoRemote.xml.bad, so that every case expects the
        // same name for its kept file.
        folder.deleteRecursively();
        folder.createDirectory();
        // Plain "\n" line ends put the text on disk as written in the case, so the kept file can
        // be compared with it exactly.
        ASSERT_TRUE (file.replaceWithText (c.content, false, false, "\n"));

        LogCapture log;
        {
            auto storage = open();
            EXPECT_EQ (storage->values().getAllProperties().size(), 0) << c.description;
            EXPECT_EQ (storage->getDamagedFileKept(), folder.getChildFile ("TavoRemote.xml.bad")) << c.description;
            // The change gives the destructor something to write at the end of the block. The new
            // file may take the old name because the damaged one has been moved away.
            storage->values().setValue ("UseOpenGL", 1);
        }
        EXPECT_EQ (folder.getChildFile ("TavoRemote.xml.bad").loadFileAsString(), c.content) << c.description;
        EXPECT_TRUE (file.loadFileAsString().contains ("UseOpenGL")) << c.description;
        EXPECT_TRUE (log.contains ("TavoRemote.xml.bad")) << c.description;
    }

    // A second damaged file does not replace the first one kept.
    ASSERT_TRUE (file.replaceWithText ("damaged again"));
    // The last case left a .bad file behind, so the next free name is .bad2, and the first file
    // kept stays as it was.
    auto storage = open();
    EXPECT_EQ (storage->getDamagedFileKept(), folder.getChildFile ("TavoRemote.xml.bad2"));
    EXPECT_EQ (folder.getChildFile ("TavoRemote.xml.bad2").loadFileAsString(), "damaged again");
    EXPECT_TRUE (folder.getChildFile ("TavoRemote.xml.bad").existsAsFile());
}

TEST_F (SettingsFolder, DamagedFileThatCannotBeMovedAsideIsNeverOverwritten)
{
    ASSERT_TRUE (file.replaceWithText ("damaged"));
    folder.getChildFile ("TavoRemote.xml.bad").replaceWithText ("kept earlier");
    // With .bad this takes 999 names, up to .bad999, after which the storage gives up looking for
    // a free one.
    for (int n = 2; n < 1000; ++n) // every name for a kept file is taken
        folder.getChildFile ("TavoRemote.xml.bad" + juce::String (n)).replaceWithText ("kept earlier");

    auto storage = open();
    // An empty File says that nothing was moved. The damaged file is then the user's only copy, so
    // neither saveIfNeeded() nor the destructor may write over it.
    EXPECT_EQ (storage->getDamagedFileKept(), juce::File());
    storage->values().setValue ("UseOpenGL", 1);
    EXPECT_FALSE (storage->saveIfNeeded());
    storage.reset();
    EXPECT_EQ (file.loadFileAsString(), "damaged");
}

TEST_F (SettingsFolder, UnsafeFilesAreMovedAsideWithoutBeingFollowedAndTheProgramStarts)
{
    const auto secret = folder.getChildFile ("secret.dtd");
    // If the parser followed the reference to this file, the entity would put -555 into Zoom and
    // the storage would hold one property instead of none.
    secret.replaceWithText ("<!ENTITY v \"-555\">");

    struct Case { const char* description; juce::String content; const char* reason; };
    // Each case is meant to break one rule only. The nested elements take 40,000 x 3 = 120,000
    // characters, under the 256 KB limit, so the depth must be what stops them; the last case
    // takes 20,000 x 25 = 500,000 characters and is stopped by its size.
    const Case cases[] = {
        { "an external DTD naming /dev/zero", "<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\"><PROPERTIES/>", "document type" },
        { "a DTD naming another file",
          "<!DOCTYPE PROPERTIES SYSTEM \"" + secret.getFullPathName() + "\"><PROPERTIES><VALUE name=\"Zoom\" val=\"&v;\"/></PROPERTIES>",
          "document type" },
        { "40,000 nested elements", "<PROPERTIES>" + juce::String::repeatedString ("<a>", 40000), "nested" },
        { "more than 256 KB", "<PROPERTIES>" + juce::String::repeatedString ("<VALUE name=\"x\" val=\"1\"/>", 20000) + "</PROPERTIES>",
          "larger than 256 KB" },
    };

    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        folder.createDirectory();
        // Clearing the folder removed this file too, so it is written again for the case that
        // names it.
        secret.replaceWithText ("<!ENTITY v \"-555\">");
        ASSERT_TRUE (file.replaceWithText (c.content, false, false, "\n"));

        LogCapture log;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto storage = open();
        // The time limit catches a refusal that comes only after long work, such as parsing the
        // whole text first.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0) << c.description;
        EXPECT_EQ (storage->values().getAllProperties().size(), 0) << c.description;
        EXPECT_EQ (storage->getDamagedFileKept(), folder.getChildFile ("TavoRemote.xml.bad")) << c.description;
        // The logged reason must fit the case, so a file refused on other grounds does not pass.
        EXPECT_TRUE (log.contains (c.reason)) << c.description << ": " << log.text();
    }

    // A FIFO in the file's place is moved aside without a wait for a writer.
    folder.deleteRecursively();
    folder.createDirectory();
    // An ordinary open for reading blocks on a FIFO until some process opens it for writing. None
    // does here, so a storage that opened it that way would hang the test.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    auto storage = open();
    EXPECT_EQ (storage->getDamagedFileKept(), folder.getChildFile ("TavoRemote.xml.bad"));
}

TEST_F (SettingsFolder, AFullDiskOrAReadOnlyFolderKeepsThePreviousFileAndSaysWhy)
{
    {
        auto storage = open();
        storage->values().setValue ("TCPIPAddress", "10.0.0.7");
        // A good file has to exist first: the cases below check that a failed save leaves exactly
        // this content.
        ASSERT_TRUE (storage->saveIfNeeded());
    }
    const auto previous = file.loadFileAsString();

    struct Case { const char* description; std::function<bool()> setUp; const char* reason; };
    const auto path = folder.getFullPathName().toStdString();
    const Case cases[] = {
        { "a disk that fills up after 4 KB", [] { return forkedchild::limitFileSize (4096); }, "no space left on the disk" },
        { "a read-only folder", [path] { return forkedchild::makeFolderReadOnly (path); }, "read-only" },
    };

    for (const auto& c : cases)
    {
        // The work runs in a child process, so the file size limit does not bind the test program.
        // Failed expectations in the child would not reach this process, so it reports by its exit
        // code, which is judged below.
        const auto code = forkedchild::run ([&]
        {
            if (! c.setUp())
                return forkedchild::cannotSetUp;
            auto storage = open();
            // 10 x 1000 = 10,000 characters cannot fit into the 4,096 bytes allowed, so the write
            // is sure to break off partway.
            storage->values().setValue ("TCPIPAddress", juce::String::repeatedString ("0123456789", 1000));
            if (storage->saveIfNeeded())
                return 1;
            const bool saidWhy = storage->getLastWriteError().contains (c.reason);
            storage->values().setValue ("UseOpenGL", 0); // the destructor tries again, and fails again
            return saidWhy ? 0 : 2;
        });

        // Some systems do not allow the set-up. The case is then announced as skipped and does not
        // fail the test.
        if (code == forkedchild::cannotSetUp)
        {
            std::cout << "[ SKIPPED  ] " << c.description << ": cannot be made here\n";
            continue;
        }
        EXPECT_EQ (code, 0) << c.description << " (0: refused and said why; 1: reported success; 2: another reason)";
        EXPECT_EQ (file.loadFileAsString(), previous) << c.description;
        EXPECT_EQ (fileNames(), juce::StringArray ("TavoRemote.xml")) << c.description << ": no temporary file is left";
    }
}

TEST_F (SettingsFolder, TheFileIsTheUsersAloneForItHoldsThePairingToken)
{
    const auto modeOf = [this]
    {
        // The zeroed struct makes a failed stat() read as mode 0, which fails the comparison with
        // 0600. The mask 0777 drops the file type bits.
        struct stat st {};
        ::stat (file.getFullPathName().toRawUTF8(), &st);
        return (int) (st.st_mode & 0777);
    };
    // Under this mask a newly created file would normally get 0644, so a result of 0600 must come
    // from the save itself and not from a strict mask of the user's.
    const auto previousMask = ::umask (022);
    tavo::settingsKeys::RemoteSettings remote;
    remote.interface = "0.0.0.0";
    remote.token = tavo::settingsKeys::makePairingToken();

    // A new file, and one another program made readable by everyone.
    for (const bool existing : { false, true })
    {
        file.deleteFile();
        if (existing)
        {
            // The content is a valid empty settings document, so the file is not moved aside as
            // damaged and the save really replaces a file that had mode 0644.
            file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES/>\n");
            ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
        }
        auto storage = open();
        tavo::settingsKeys::writeRemoteSettings (storage->values(), remote);
        ASSERT_TRUE (storage->saveIfNeeded());
        EXPECT_TRUE (file.loadFileAsString().contains (remote.token));
        EXPECT_EQ (modeOf(), 0600) << (existing ? "an existing file" : "a new file");
        EXPECT_EQ (fileNames(), juce::StringArray ({ "TavoRemote.xml" }));
    }
    ::umask (previousMask);
}
