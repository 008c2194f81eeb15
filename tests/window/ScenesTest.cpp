#include "WindowFixture.h"

#include "devices/protocol/RegisterMap.h"
#include "ui/routing/MonitorSource.h"

// The window's part of scenes: the file written and read, dropped files, and a failed write
// reported. What a document holds is tested beside it, in tests/scenes.
namespace
{
class Scenes : public WindowFixture
{
protected:
    void openWithOneDevice()
    {
        pendingLinks->midiPorts.push_back (&makeDevice());
        openWindow();
    }

    void set (int address, int value) { device (0)->SetRegister (address, (juce::uint8) value); }
    int get (int address) { return device (0)->GetRegister (address); }

    juce::File write (const juce::String& xml)
    {
        auto f = folder.getChildFile ("scene.trs");
        f.replaceWithText (xml);
        return f;
    }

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
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 80);
    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Scene");
    EXPECT_EQ (root->getStringAttribute ("Version"), "1.0.26");
    EXPECT_EQ (root->getChildByName ("ShowAdapter")->getIntAttribute ("Value"), 0);
    EXPECT_EQ (root->getChildByName ("Tavo")->getIntAttribute ("Connection"), 0);

    set (REG_OUT_VOLUME + 0, 216);
    set (REG_TRIM, 0x22);
    main->setAdapterShown (true);
    window->filesDropped ({ file.getFullPathName() }, 0, 0);
    EXPECT_EQ (get (REG_OUT_VOLUME + 0), 30);
    EXPECT_EQ (get (REG_TRIM), 0x37);
    EXPECT_FALSE (main->isAdapterShown());
    EXPECT_FALSE (main->getAdapterButton()->getToggleState());
}

TEST_F (Scenes, onlyThePageOfTheSameConnectionIsReadAndADamagedFileChangesNothing)
{
    openWithOneDevice();
    set (REG_OUT_VOLUME + 2, 40);

    // A second device's element (connection 1) has no page here.
    window->restoreScene (write ("<Scene><Tavo Connection=\"0\"><SourcesPane><Link Value=\"5\"/></SourcesPane></Tavo>"
                                 "<Tavo Connection=\"1\"><OutputsPane><OUTPUT_HP_LEFT Volume=\"0\"/></OutputsPane></Tavo></Scene>"));
    EXPECT_EQ (get (REG_OUT_VOLUME + 2), 40);
    EXPECT_EQ (main->getDevicePane (0)->getInputsLinkState(), 5u);

    window->restoreScene (write ("<Scene><Tavo Connection=\"0\"><OutputsPane><OUTPUT_HP_LEFT Volume=\"0\"")); // cut short
    EXPECT_EQ (get (REG_OUT_VOLUME + 2), 40) << "a damaged file changes nothing";
    EXPECT_EQ (main->getDevicePane (0)->getInputsLinkState(), 5u);
}

TEST_F (Scenes, aSceneThatCannotBeWrittenIsReportedNotPassedOffAsSaved)
{
    openWithOneDevice();
    window->saveScene (folder.getChildFile ("missing-folder").getChildFile ("scene.trs"));
    ASSERT_EQ (boxes.taken().size(), 1u);
    EXPECT_EQ (boxes.taken()[0].title, "Save Scene");
}
