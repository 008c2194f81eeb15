#include "WindowFixture.h"

#include "app/Version.h"
#include "devices/protocol/RegisterMap.h"
#include "scenes/SceneMixer.h"
#include "ui/routing/MonitorSource.h"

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

juce::String tavoElement (int connection, const juce::String& outputsPane)
{
    return "<Tavo Connection=\"" + juce::String (connection) + "\"><OutputsPane>" + outputsPane + "</OutputsPane></Tavo>";
}
} // namespace

TEST_F (Scenes, aSavedSceneBringsTheMixBackAndIsWrittenInTheFileFormat)
{
    openWithOneDevice();
    set (REG_OUT_VOLUME + 0, 30);           // line out left -3 dB
    set (REG_OUT_DIM, 0x01);                // dim on channel 0
    set (REG_OUT_MUTE, 0x10);               // mute on channel 4
    set (REG_MIX_VOLUME + 32 * 0 + 6, 4);   // digital in left on line out left: +10 dB
    set (REG_MIX_MUTE + 4 * 0 + 3, 0x01);   // input 24 (ADAT 1) muted on channel 0
    set (REG_MONITOR_LEVEL, 0);
    set (REG_TRIM, 0x37);
    const auto file = folder.getChildFile ("mix.trs");
    window->saveScene (file);

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 80);
    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Scene");
    EXPECT_EQ (root->getStringAttribute ("Version"), tavo::applicationVersion);
    auto* outputs = root->getChildByName ("Tavo")->getChildByName ("OutputsPane");
    ASSERT_NE (outputs, nullptr);
    EXPECT_EQ (outputs->getNumChildElements(), 1 + 2 + 36);
    EXPECT_EQ (outputs->getChildByName ("MONITOR_ANALOG")->getIntAttribute ("Volume"), -960);
    auto* line = outputs->getChildByName ("OUTPUT_LINE_LEFT");
    EXPECT_EQ (line->getNumChildElements(), 28);
    EXPECT_EQ (line->getIntAttribute ("Volume"), -30);
    EXPECT_EQ (line->getStringAttribute ("Dim"), "1");
    EXPECT_EQ (line->getChildByName ("INPUT_DIG_LEFT")->getIntAttribute ("Volume"), 100);
    EXPECT_EQ (line->getChildByName ("INPUT_ADAT_1")->getStringAttribute ("Mute"), "1");

    for (int address : std::initializer_list<int> { REG_OUT_VOLUME + 0, REG_OUT_DIM, REG_OUT_MUTE, REG_MIX_VOLUME + 6, REG_MIX_MUTE + 3, REG_MONITOR_LEVEL, REG_TRIM })
        set (address, address == REG_OUT_VOLUME ? 216 : 0x22);
    window->restoreScene (file);
    EXPECT_EQ (get (REG_OUT_VOLUME + 0), 30);
    EXPECT_EQ (get (REG_OUT_DIM) & 0x01, 0x01);
    EXPECT_EQ (get (REG_OUT_MUTE) & 0x10, 0x10);
    EXPECT_EQ (get (REG_MIX_VOLUME + 6), 4);
    EXPECT_EQ (get (REG_MIX_MUTE + 3) & 0x01, 0x01);
    EXPECT_EQ (get (REG_MONITOR_LEVEL), 0);
    EXPECT_EQ (get (REG_TRIM), 0x37);
}

TEST_F (Scenes, loadedVolumesAreLimitedAndTheLaterNameOfAChannelWins)
{
    openWithOneDevice();
    struct Case
    {
        const char* element;
        int address;
        int expected;
    };
    const Case cases[] = {
        { "<OUTPUT_LINE_RIGHT Volume=\"50\"/>", REG_OUT_VOLUME + 1, 24 },
        { "<OUTPUT_LINE_RIGHT Volume=\"-1000\"/>", REG_OUT_VOLUME + 1, 216 },
        { "<OUTPUT_LINE_RIGHT><INPUT_LINE_LEFT Volume=\"120\"/></OUTPUT_LINE_RIGHT>", REG_MIX_VOLUME + 32, 0 },
        { "<OUTPUT_LINE_RIGHT><INPUT_LINE_LEFT Volume=\"500\"/></OUTPUT_LINE_RIGHT>", REG_MIX_VOLUME + 32, 0 },
        { "<MONITOR_ANALOG Volume=\"0\"/>", REG_MONITOR_LEVEL, 192 },
        { "<PHONES_ANALOG/>", REG_PHONES_LEVEL, 192 },
        { "<OUTPUT_ADAT_1 Volume=\"-100\"/><OUTPUT_DIG_OPT_LEFT Volume=\"-200\"/>", REG_OUT_VOLUME + 8, 44 },
    };
    for (const auto& c : cases)
    {
        window->restoreScene (write ("<NotAScene>" + tavoElement (0, c.element) + "</NotAScene>"));
        EXPECT_EQ (get (c.address), c.expected) << c.element;
    }
}

TEST_F (Scenes, partsASceneLacksKeepTheirStateAndOnlyTheMatchingPageIsRead)
{
    openWithOneDevice();
    set (REG_OUT_VOLUME + 2, 40);
    set (REG_TRIM, 0x37);

    // The page's element lacks an adapter part and an outputs part; a second device's element
    // (connection 1) has no page here.
    window->restoreScene (write ("<Scene><Tavo Connection=\"0\"><SourcesPane><Link Value=\"5\"/></SourcesPane></Tavo>"
                                 + tavoElement (1, "<OUTPUT_HP_LEFT Volume=\"0\"/>") + "</Scene>"));
    EXPECT_EQ (get (REG_OUT_VOLUME + 2), 40);
    EXPECT_EQ (get (REG_TRIM), 0x37);
    EXPECT_EQ (main->getDevicePane (0)->getInputsLinkState(), 5u);

    const auto before = device (0)->GetRegister (REG_OUT_VOLUME + 2);
    window->restoreScene (write ("<Scene><Tavo Connection=\"0\"><OutputsPane><OUTPUT_HP_LEFT Volume=\"0\"")); // cut short
    EXPECT_EQ (device (0)->GetRegister (REG_OUT_VOLUME + 2), before) << "a damaged file changes nothing";
    EXPECT_EQ (main->getDevicePane (0)->getInputsLinkState(), 5u);
}

TEST_F (Scenes, aSceneThatCannotBeWrittenIsReportedNotPassedOffAsSaved)
{
    openWithOneDevice();
    window->saveScene (folder.getChildFile ("missing-folder").getChildFile ("scene.trs"));
    ASSERT_EQ (boxes.taken().size(), 1u);
    EXPECT_EQ (boxes.taken()[0].title, "Save Scene");
}
