/*
 * Drives scene saving and loading through a window over one simulated converter, with the scene
 * files in a temporary folder. Each test opens the window first, since the register helpers and
 * the panes need its device. A usable file goes from restoreScene or filesDropped to a preview and
 * is applied through applyPreview, after which registers and panes are compared with the file. A
 * refused load or failed save is judged by the message box it leaves, and by what stayed
 * unchanged: the registers, the wire record or the previous file.
 */
#include "WindowFixture.h"

#include "app/Version.h"
#include "devices/protocol/RegisterMap.h"
#include "support/ForkedChild.h"
#include "support/Gestures.h"
#include "support/HeardOnTheWire.h"
#include "support/LogCapture.h"
#include "ui/dialogs/ScenePreview.h"
#include "ui/routing/MonitorSource.h"

#include <sys/stat.h>
#include <unistd.h>

// The window's part of scenes: the file written and read, dropped files, and a failed write
// reported. What a document holds is tested beside it, in tests/scenes.
namespace
{
class Scenes : public WindowFixture
{
protected:
    // Does not show the window; tests that click Apply call setVisible (true) first.
    void openWithOneDevice()
    {
        pendingLinks->midiPorts.push_back (&makeDevice());
        openWindow();
    }

    // Only the low eight bits are kept: 256 would be written as 0.
    void set (int address, int value) { device (0)->SetRegister (address, (juce::uint8) value); }

    /** Apply in the scene's preview, clicked; false when no preview shows. */
    bool applyPreview()
    {
        tavo::test::settle();
        auto* dialog = tavo::test::findDialog ("Open Scene");
        auto* preview = dialog != nullptr ? dynamic_cast<ScenePreview*> (dialog->getContentComponent()) : nullptr;
        if (preview == nullptr)
            return false;
        tavo::test::clickWithMouse (preview->applyButton);
        // A volume may rise in steps, so a register read straight after the click could hold a
        // level on the way.
        tick (30);
        return true;
    }
    int get (int address) { return device (0)->GetRegister (address); }

    // Reuses one file name, so a second call replaces the scene written before it; load each
    // before writing the next.
    juce::File write (const juce::String& xml)
    {
        auto f = folder.getChildFile ("scene.trs");
        f.replaceWithText (xml);
        return f;
    }

    // createTempFile only picks an unused name; the constructor makes the directory.
    juce::File folder = juce::File::createTempFile ("scenes");
    Scenes() { folder.createDirectory(); }
    ~Scenes() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F (Scenes, aSavedFileCarriesTheVersionAndThePagesAndBringsThemBack)
{
    openWithOneDevice();
    set (REG_OUT_VOLUME + 0, 30);
    set (REG_TRIM, 0x37);
    main->setAdapterShown (false);
    const auto file = folder.getChildFile ("mix.trs");
    window->saveScene (file);

    const auto text = file.loadFileAsString();
    // Checked on the raw text, because parsing would accept other line endings or a missing
    // declaration.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 80);
    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Scene");
    EXPECT_EQ (root->getStringAttribute ("Version"), tavo::applicationVersion);
    EXPECT_EQ (root->getChildByName ("ShowAdapter")->getIntAttribute ("Value"), 0);
    EXPECT_EQ (root->getChildByName ("Tavo")->getIntAttribute ("Connection"), 0);

    // Everything saved is moved away first, so that only the load can bring it back. By (24 -
    // code) * 5 tenths of a dB, the saved 30 is -3.0 dB; 216 is the -96.0 dB floor.
    set (REG_OUT_VOLUME + 0, 216);
    set (REG_TRIM, 0x22);
    main->setAdapterShown (true);
    window->setVisible (true);
    window->filesDropped ({ file.getFullPathName() }, 0, 0);
    ASSERT_TRUE (applyPreview());
    EXPECT_EQ (get (REG_OUT_VOLUME + 0), 30);
    EXPECT_EQ (get (REG_TRIM), 0x37);
    EXPECT_FALSE (main->isAdapterShown());
    EXPECT_FALSE (main->getAdapterButton()->getToggleState());
}

TEST_F (Scenes, onlyThePageOfTheSameConnectionIsReadAndADamagedFileChangesNothing)
{
    openWithOneDevice();
    window->setVisible (true);
    // Code 40 is -8.0 dB, while both files below ask for 0 dB, code 24, so a volume taken by
    // mistake would show.
    set (REG_OUT_VOLUME + 2, 40);

    // A second device's element (connection 1) has no page here.
    window->restoreScene (write ("<Scene><Tavo Connection=\"0\"><SourcesPane><Link Value=\"5\"/></SourcesPane></Tavo>"
                                 "<Tavo Connection=\"1\"><OutputsPane><OUTPUT_HP_LEFT Volume=\"0\"/></OutputsPane></Tavo></Scene>"));
    ASSERT_TRUE (applyPreview()) << "the links are taken on Apply, with nothing to change on the converter";
    EXPECT_EQ (get (REG_OUT_VOLUME + 2), 40);
    EXPECT_EQ (main->getDevicePane (0)->getInputsLinkState(), 5u);

    window->restoreScene (write ("<Scene><Tavo Connection=\"0\"><OutputsPane><OUTPUT_HP_LEFT Volume=\"0\"")); // cut short
    EXPECT_EQ (get (REG_OUT_VOLUME + 2), 40) << "a damaged file changes nothing";
    EXPECT_EQ (main->getDevicePane (0)->getInputsLinkState(), 5u);
}

TEST_F (Scenes, aSceneThatCannotBeWrittenIsReportedNotPassedOffAsSaved)
{
    openWithOneDevice();
    folder.getChildFile ("a-file").replaceWithText ("not a folder");
    // A path below a regular file cannot be created whatever rights the user running the test has.
    window->saveScene (folder.getChildFile ("a-file").getChildFile ("scene.trs"));
    ASSERT_EQ (boxes.taken().size(), 1u);
    EXPECT_EQ (boxes.taken()[0].title, "Save Scene");
}

TEST_F (Scenes, aFileThatIsNotASceneIsRefusedWithItsReasonAndNothingReachesTheDevice)
{
    openWithOneDevice();
    set (REG_OUT_VOLUME, 40);
    // Lets writes still under way reach the wire before the record is cleared, so that any write
    // heard later comes from a load.
    tick (2);
    simulated[0]->getWireRecord().clear();

    const auto dtd = folder.getChildFile ("other.dtd");
    dtd.replaceWithText ("<!ENTITY v \"-555\">");
    const auto fifo = folder.getChildFile ("fifo.trs");
    // Opening a FIFO for reading normally waits for a writer, and none comes here.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto huge = folder.getChildFile ("huge.trs");
    huge.replaceWithText ("<Scene/>");
    // The file still starts with a complete scene element, so its size has to be what refuses it.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 200 * 1024 * 1024), 0); // sparse: no disk used

    const auto sceneFile = [this] (const char* name, const juce::String& text)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText (text);
        return f;
    };

    struct Case { const char* description; juce::File file; const char* reason; };
    const Case cases[] = {
        { "a DOCTYPE naming /dev/zero as its DTD",
          sceneFile ("zero.trs", "<?xml version=\"1.0\"?><!DOCTYPE Scene SYSTEM \"/dev/zero\"><Scene>&x;</Scene>"), "document type" },
        { "a DOCTYPE naming a local file",
          sceneFile ("dtd.trs", "<!DOCTYPE Scene SYSTEM \"" + dtd.getFullPathName() + "\"><Scene><Tavo Connection=\"0\"><OutputsPane>"
                                "<OUTPUT_LINE_LEFT Volume=\"&v;\"/></OutputsPane></Tavo></Scene>"), "document type" },
        { "40,000 nested elements", sceneFile ("deep.trs", juce::String::repeatedString ("<a>", 40000)), "nested more than" },
        { "a FIFO", fifo, "not a regular file" },
        { "/dev/zero", juce::File ("/dev/zero"), "not a regular file" },
        { "200 MB", huge, "larger than 1 MB" },
    };

    for (const auto& c : cases)
    {
        LogCapture log;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        window->restoreScene (c.file);
        tick (2);
        // /dev/zero never ends and the FIFO never answers, so a load that tried to read them
        // through would hang instead of failing a check.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0) << c.description;

        const auto taken = boxes.taken();
        ASSERT_FALSE (taken.empty()) << c.description;
        EXPECT_EQ (taken.back().title, "Open Scene") << c.description;
        EXPECT_TRUE (taken.back().text.contains ("is not a scene file")) << c.description << ": " << taken.back().text;
        EXPECT_TRUE (taken.back().text.contains (c.reason)) << c.description << ": " << taken.back().text;
        EXPECT_TRUE (log.contains ("is not a scene file: ")) << c.description;
        // The record is not cleared between cases, so a write in one case fails the later ones as
        // well.
        EXPECT_TRUE (simlinks::heardStarting (*simulated[0], "write").isEmpty()) << c.description;
        EXPECT_EQ (get (REG_OUT_VOLUME), 40) << c.description;
    }
}

TEST_F (Scenes, aFullDiskLeavesThePreviousSceneAndSaysSo)
{
    openWithOneDevice();
    const auto file = folder.getChildFile ("mix.trs");
    window->saveScene (file);
    const auto previous = file.loadFileAsString();
    // The scene must be larger than the child's limit, or saving it again would succeed and test
    // nothing.
    ASSERT_GT (previous.length(), 4096);

    // The window's save, in a child whose files may not grow past 4 KB: the disk "fills up".
    const auto code = forkedchild::run ([&]
    {
        // The limit is set in the child alone, so the test process can go on writing files of any
        // size.
        if (! forkedchild::limitFileSize (4096))
            return forkedchild::cannotSetUp;
        window->saveScene (file);
        const auto taken = boxes.taken();
        // The child's verdict travels as its code: 0 for exactly one box with the disk-full
        // reason, 1 for anything else.
        return taken.size() == 1 && taken[0].text.contains ("no space left on the disk") ? 0 : 1;
    });
    if (code == forkedchild::cannotSetUp)
        GTEST_SKIP() << "no file-size limit can be set here";

    EXPECT_EQ (code, 0) << "the save is reported with its reason";
    EXPECT_EQ (file.loadFileAsString(), previous) << "the scene is not cut to 0 bytes";
    // Only mix.trs may remain; a leftover beside it would make the count 2.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "no temporary file is left";
}
