/*
 * Saves the state of a simulated device as a scene page, restores pages into it and compares
 * registers, link masks and document text. The fixture adds the device on construction; tests
 * prepare its registers with set(), run savePage() or restore(), and look at the outcome with
 * get(). Volumes are tenths of a dB in the document but half-dB steps in the registers, so many
 * expected numbers are conversions. The link masks live in the fixture, not in the device, and are
 * saved and restored beside it.
 */
#include "devices/protocol/RegisterMap.h"
#include "scenes/SceneDocument.h"
#include "support/HeardOnTheWire.h"
#include "support/SimulatedDevices.h"

#include <gtest/gtest.h>

using simlinks::heardStarting;

namespace
{
class SceneDocument : public ::testing::Test, public tavo::test::SimulatedDevices
{
protected:
    SceneDocument() { addDevice(); }

    /** A document holding one page element, for connection 0, made of the given children. */
    static std::unique_ptr<juce::XmlElement> pageOf (const juce::String& children)
    {
        // The children must be well-formed XML: parseXML returns null otherwise, and the callers
        // dereference the result.
        return juce::parseXML ("<Scene><Tavo Connection=\"0\">" + children + "</Tavo></Scene>");
    }

    void restore (const juce::XmlElement& root)
    {
        auto* page = scenes::findPage (root, 0);
        // A failed assertion leaves only this helper; the calling test goes on with its own
        // checks.
        ASSERT_NE (page, nullptr);
        scenes::restorePage (*page, device(), links);
    }

    scenes::LinkMasks links;
};
} // namespace

TEST_F (SceneDocument, aSavedPageHoldsTheMixInTheFileFormatAndBringsItBack)
{
    // An output volume register counts half dB down from 24, which is 0 dB: 24 + 2 x 3 = 30 is -3
    // dB, saved as -30. Mixes use the same scale with room above, so 24 - 2 x 10 = 4 is +10 dB,
    // saved as 100.
    set (REG_OUT_VOLUME + 0, 30);         // line out left -3 dB
    set (REG_OUT_DIM, 0x01);              // dim on channel 0
    set (REG_OUT_MUTE, 0x10);             // mute on channel 4
    set (REG_MIX_VOLUME + 32 * 0 + 6, 4); // digital in left on line out left: +10 dB
    // Mix mutes take 4 bytes per output, one bit per input: input 24 is bit 0 of byte 3.
    set (REG_MIX_MUTE + 4 * 0 + 3, 0x01); // input 24 (ADAT 1) muted on channel 0
    set (REG_MONITOR_LEVEL, 0);
    set (REG_TRIM, 0x37);
    set (REG_DIGITAL_IO, 0x0D);
    links = { 5, 9 };

    auto root = scenes::createScene ("1.0.26", { false, true });
    scenes::savePage (root, 0, device(), links);

    const auto bytes = scenes::documentBytes (root);
    EXPECT_TRUE (bytes.toString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Scene Version=\"1.0.26\">\r\n"))
        << bytes.toString().substring (0, 80);
    // The written text is parsed again instead of reading root, so the checks cover what a file
    // would hold.
    const auto parsed = juce::parseXML (bytes.toString());
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getChildByName ("ShowAdapter")->getIntAttribute ("Value"), 0);
    EXPECT_EQ (parsed->getChildByName ("ShowXBay")->getIntAttribute ("Value"), 1);

    auto* page = scenes::findPage (*parsed, 0);
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getTagName(), "Tavo");
    auto* adapter = page->getChildByName ("AdapterPane");
    ASSERT_NE (adapter, nullptr);
    // The trim register 0x37 holds two trims. Line out is the high digit as it is, 3; line in is
    // the low digit counted down from 7, so 7 is saved as 0.
    EXPECT_EQ (adapter->getChildByName ("LineInTrim")->getIntAttribute ("Value"), 0);
    EXPECT_EQ (adapter->getChildByName ("LineOutTrim")->getIntAttribute ("Value"), 3);
    EXPECT_EQ (adapter->getChildByName ("DigIOLO")->getIntAttribute ("Value"), 0x0D);
    EXPECT_EQ (page->getChildByName ("SourcesPane")->getChildByName ("Link")->getIntAttribute ("Value"), 5);
    auto* outputs = page->getChildByName ("OutputsPane");
    ASSERT_NE (outputs, nullptr);
    // One Link, the two analog levels and 36 outputs.
    EXPECT_EQ (outputs->getNumChildElements(), 1 + 2 + 36);
    EXPECT_EQ (outputs->getChildByName ("Link")->getIntAttribute ("Value"), 9);
    // The monitor level counts the other way from the output volumes: 192 is 0 dB and 0 is the
    // bottom, -96 dB.
    EXPECT_EQ (outputs->getChildByName ("MONITOR_ANALOG")->getIntAttribute ("Volume"), -960);
    auto* line = outputs->getChildByName ("OUTPUT_LINE_LEFT");
    EXPECT_EQ (line->getNumChildElements(), 28);
    EXPECT_EQ (line->getIntAttribute ("Volume"), -30);
    EXPECT_EQ (line->getStringAttribute ("Dim"), "1");
    EXPECT_EQ (line->getChildByName ("INPUT_DIG_LEFT")->getIntAttribute ("Volume"), 100);
    EXPECT_EQ (line->getChildByName ("INPUT_ADAT_1")->getStringAttribute ("Mute"), "1");

    // Overwrites every register that is checked below. 0x22 has bits 0 and 4 clear, so the saved
    // mute and dim bits are really gone and only the restore can bring them back.
    for (int address : { REG_OUT_VOLUME + 0, (int) REG_OUT_DIM, (int) REG_OUT_MUTE, REG_MIX_VOLUME + 6, REG_MIX_MUTE + 3, (int) REG_MONITOR_LEVEL, (int) REG_TRIM, (int) REG_DIGITAL_IO })
        set (address, address == REG_OUT_VOLUME ? 216 : 0x22);
    links = {};
    // Cleared after the overwriting, so that the count of trim writes below covers the restore
    // alone.
    simulated().getWireRecord().clear();
    restore (*parsed);
    EXPECT_EQ (get (REG_OUT_VOLUME + 0), 30);
    EXPECT_EQ (get (REG_OUT_DIM) & 0x01, 0x01);
    EXPECT_EQ (get (REG_OUT_MUTE) & 0x10, 0x10);
    EXPECT_EQ (get (REG_MIX_VOLUME + 6), 4);
    EXPECT_EQ (get (REG_MIX_MUTE + 3) & 0x01, 0x01);
    EXPECT_EQ (get (REG_MONITOR_LEVEL), 0);
    EXPECT_EQ (get (REG_TRIM), 0x37);
    EXPECT_EQ (get (REG_DIGITAL_IO), 0x0D);
    EXPECT_EQ (heardStarting (simulated(), "write 2 = ").size(), 2) << "one write per trim";
    EXPECT_EQ (links.inputs, 5u);
    EXPECT_EQ (links.outputs, 9u);
}

TEST_F (SceneDocument, loadedVolumesAreLimitedAndTheLaterNameOfAChannelWins)
{
    struct Case
    {
        const char* element;
        int address;
        int expected;
    };
    // Output volumes stop at 24 (0 dB) and 216 (-96 dB), mix volumes at 0 (+12 dB). An analog
    // level without a Volume is taken as 0 dB, register 192. In the last case both names mean
    // channel 8, and 44 is the -100 of OUTPUT_ADAT_1 although it stands first in the page: the
    // order in the document does not decide.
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
        restore (*pageOf (juce::String ("<OutputsPane>") + c.element + "</OutputsPane>"));
        EXPECT_EQ (get (c.address), c.expected) << c.element;
    }
}

TEST_F (SceneDocument, partsAPageLacksKeepTheirState)
{
    set (REG_OUT_VOLUME + 2, 40);
    set (REG_TRIM, 0x37);
    links.outputs = 7;

    restore (*pageOf ("<SourcesPane><Link Value=\"5\"/></SourcesPane>"));
    EXPECT_EQ (get (REG_OUT_VOLUME + 2), 40);
    EXPECT_EQ (get (REG_TRIM), 0x37);
    EXPECT_EQ (links.inputs, 5u);
    EXPECT_EQ (links.outputs, 7u) << "no outputs part";

    // A missing pane keeps the masks, but a pane that is there without its Link sets them all, and
    // a Link without a Value clears them.
    restore (*pageOf ("<SourcesPane/><OutputsPane><Link/></OutputsPane>"));
    EXPECT_EQ (links.inputs, scenes::LinkMasks::allLinked) << "a pane without its Link links every pair";
    EXPECT_EQ (links.outputs, 0u) << "a Link without its Value links none";

    // Only ShowXBay is in the document, so showAdapter keeps the value it starts with here.
    scenes::PaneFlags flags { false, false };
    scenes::readPaneFlags (*juce::parseXML ("<Scene><ShowXBay Value=\"1\"/></Scene>"), flags);
    EXPECT_FALSE (flags.showAdapter);
    EXPECT_TRUE (flags.showXBay);
}

TEST_F (SceneDocument, aPageIsFoundByItsConnectionAndWithoutADeviceOnlyItsLinksAreKept)
{
    auto root = scenes::createScene ("1.0.26", {});
    scenes::savePage (root, 0, nullptr, { 1, 2 });
    scenes::savePage (root, 1, device(), {});
    // The two children are the sources and outputs panes, each holding just its link mask.
    EXPECT_EQ (scenes::findPage (root, 0)->getNumChildElements(), 2) << "no adapter values and no mixer without a device";
    EXPECT_EQ (scenes::findPage (root, 1)->getChildByName ("OutputsPane")->getNumChildElements(), 1 + 2 + 36);
    EXPECT_EQ (scenes::findPage (root, 2), nullptr);

    set (REG_TRIM, 0x11);
    // The device exists but is not passed, so its trim register must stay at 0x11 while the masks
    // are still taken from the page.
    scenes::restorePage (*scenes::findPage (root, 0), nullptr, links);
    EXPECT_EQ (links.inputs, 1u);
    EXPECT_EQ (links.outputs, 2u);
    EXPECT_EQ (get (REG_TRIM), 0x11);
}

TEST_F (SceneDocument, valuesThatAreNotNumbersAreSkippedAndOthersAreLimitedToWhatTheControlsOffer)
{
    struct Case
    {
        const char* children;
        // -1 marks the row that concerns no register; for it the loop checks the output link mask
        // instead.
        int address;
        // Written to the register before the restore, so that a kept value can be told from a
        // written one.
        int before;
        int expected;
    };
    // Numbers too large for 32 bits go to the limit on their own side and do not wrap: -2147483649
    // gives 216 and 99999999999 gives 24. For DigIOLO, 230 is 0xE6 and loses its high digit,
    // leaving 0x06. 15 is 0x0F, whose low two bits name an input 3 that does not exist, so the
    // input 1 from before stays and the result is 0x0D.
    const Case cases[] = {
        // Text that is not a number never becomes 0 dB, the loudest level.
        { "<OutputsPane><OUTPUT_LINE_LEFT Volume=\"abc\"/></OutputsPane>", REG_OUT_VOLUME, 100, 100 },
        { "<OutputsPane><OUTPUT_LINE_LEFT Volume=\"\"/></OutputsPane>", REG_OUT_VOLUME, 100, 100 },
        { "<OutputsPane><OUTPUT_LINE_LEFT Volume=\"-2147483649\"/></OutputsPane>", REG_OUT_VOLUME, 100, 216 },
        { "<OutputsPane><OUTPUT_LINE_LEFT Volume=\"99999999999\"/></OutputsPane>", REG_OUT_VOLUME, 100, 24 },
        { "<OutputsPane><OUTPUT_LINE_LEFT><INPUT_LINE_LEFT Volume=\"12dB\"/></OUTPUT_LINE_LEFT></OutputsPane>", REG_MIX_VOLUME, 100, 100 },
        { "<OutputsPane><MONITOR_ANALOG Volume=\"loud\"/></OutputsPane>", REG_MONITOR_LEVEL, 100, 100 },
        { "<OutputsPane><Link Value=\"x\"/></OutputsPane>", -1, 0, 0 },
        // A mute or dim is "0" or "1"; anything else, or no attribute, keeps the current state.
        { "<OutputsPane><OUTPUT_LINE_LEFT Mute=\"nan\"/></OutputsPane>", REG_OUT_MUTE, 0x01, 0x01 },
        { "<OutputsPane><OUTPUT_LINE_LEFT Mute=\"-0x80000000\"/></OutputsPane>", REG_OUT_MUTE, 0x01, 0x01 },
        { "<OutputsPane><OUTPUT_LINE_LEFT Mute=\"1e999\"/></OutputsPane>", REG_OUT_MUTE, 0x00, 0x00 },
        { "<OutputsPane><OUTPUT_LINE_LEFT Volume=\"100\"/></OutputsPane>", REG_OUT_MUTE, 0x01, 0x01 },
        { "<OutputsPane><OUTPUT_LINE_LEFT Mute=\"0\"/></OutputsPane>", REG_OUT_MUTE, 0x01, 0x00 },
        { "<OutputsPane><OUTPUT_LINE_LEFT Dim=\"true\"/></OutputsPane>", REG_OUT_DIM, 0x00, 0x00 },
        { "<OutputsPane><OUTPUT_LINE_LEFT Dim=\" 1 \"/></OutputsPane>", REG_OUT_DIM, 0x00, 0x01 },
        { "<OutputsPane><OUTPUT_LINE_LEFT><INPUT_LINE_LEFT Mute=\"1e999\"/></OUTPUT_LINE_LEFT></OutputsPane>", REG_MIX_MUTE, 0x00, 0x00 },
        { "<OutputsPane><OUTPUT_LINE_LEFT><INPUT_LINE_LEFT Volume=\"-100\"/></OUTPUT_LINE_LEFT></OutputsPane>", REG_MIX_MUTE, 0x01, 0x01 },
        // Trims are limited to the eight reference levels.
        { "<AdapterPane><LineOutTrim Value=\"999\"/></AdapterPane>", REG_TRIM, 0x07, 0x77 },
        { "<AdapterPane><LineInTrim Value=\"-1\"/></AdapterPane>", REG_TRIM, 0x70, 0x77 },
        { "<AdapterPane><LineInTrim Value=\"five\"/></AdapterPane>", REG_TRIM, 0x70, 0x70 },
        // Digital I/O: only a byte, reserved bits clear, only an input that exists.
        { "<AdapterPane><DigIOLO Value=\"999\"/></AdapterPane>", REG_DIGITAL_IO, 0x01, 0x01 },
        { "<AdapterPane><DigIOLO Value=\"-1\"/></AdapterPane>", REG_DIGITAL_IO, 0x01, 0x01 },
        { "<AdapterPane><DigIOLO Value=\"230\"/></AdapterPane>", REG_DIGITAL_IO, 0x01, 0x06 },
        { "<AdapterPane><DigIOLO Value=\"15\"/></AdapterPane>", REG_DIGITAL_IO, 0x01, 0x0D },
    };
    // With this flag byte at 0 the optical input is on offer, which the row with 230 relies on
    // when it selects input 2.
    set (REG_ADAPTER_FLAGS, 0x00);
    for (const auto& c : cases)
    {
        if (c.address >= 0)
            set (c.address, c.before);
        // Set afresh for each row, because a page with an OutputsPane but no Link links every pair
        // and would leave that behind.
        links.outputs = 3;
        restore (*pageOf (c.children));
        if (c.address >= 0)
            EXPECT_EQ (get (c.address), c.expected) << c.children;
        else
            EXPECT_EQ (links.outputs, 3u) << c.children << ": the link flags stay";
    }

    // The panel does not offer the optical input while it carries ADAT; neither does a scene.
    set (REG_ADAPTER_FLAGS, 0x80);
    // 14 is 0x0E: input 2, the optical one, plus the two bits 0x0C. The input is refused and stays
    // at 0, while the other bits are still taken, which gives 0x0C.
    set (REG_DIGITAL_IO, 0x00);
    restore (*pageOf ("<AdapterPane><DigIOLO Value=\"14\"/></AdapterPane>"));
    EXPECT_EQ (get (REG_DIGITAL_IO), 0x0C) << "SRC and ADAT out taken, the AES input kept";
}
