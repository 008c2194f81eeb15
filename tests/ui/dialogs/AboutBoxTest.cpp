#include "devices/links/pcie/CMidiHal.h"
#include "platform/xkmixer/VirtualXkMixer.h"
#include "simulator/XkMixerCardChannel.h"
#include "support/SimulatedDevices.h"
#include "ui/dialogs/AboutBox.h"

#include <gtest/gtest.h>

namespace
{
/** The rows' texts, top to bottom, joined by " | ". */
juce::String rowTexts (const SupportReport& r)
{
    juce::StringArray texts;
    for (const auto& row : r.rows)
        texts.add (row.text);
    return texts.joinIntoString (" | ");
}

ConnectionRecord rememberedTavo (int xbayKind, juce::uint8 xbayBoard, juce::uint16 xbayVersion)
{
    ConnectionRecord r;
    r.deviceId = 49;
    r.serialNumber = (0x31 << 24) | (6 << 20) | (1 << 18) | (7 << 12) | 123; // printed 31 22 07 0123
    r.pcbRev = 4;
    r.fwRev = 7 * 256 + 4;
    r.appDate = 0;
    r.xbayId = (juce::uint8) xbayKind;
    r.xbayPcbRev = xbayBoard;
    r.xbayFwRev = xbayVersion;
    return r;
}

/** Converters whose facts the about box reports; a PCIe converter sits behind a card of a
    virtual mixer driver. */
class AboutBoxFacts : public ::testing::Test, public tavo::test::SimulatedDevices
{
protected:
    ~AboutBoxFacts() override { closeDevices(); }

    SupportFacts facts() const
    {
        SupportFacts f;
        f.applicationName = "Tavo Remote";
        f.applicationVersion = "1.0.26";
        f.buildDate = "Mar 25 2025";
        f.computerDescription = "Operating System: Test\n";
        f.devices = devices();
        return f;
    }

    void addPcieDevice (juce::uint16 cardKind, const Identity& id)
    {
        auto& simulated = makeSimulated (id);
        driver.addCard (0, cardKind);
        driver.setMidiChannel (0, std::make_shared<tavo::sim::XkMixerCardChannel> (simulated));
        openDevice (std::make_unique<CMidiHal> (std::vector<uint16_t> { 49, 12564, 12566 }, driver));
    }

    tavo::VirtualXkMixer driver;
};
} // namespace

TEST_F (AboutBoxFacts, OneConverterIsListedWithoutNumberAndTheReportGoesToTheClipboard)
{
    auto id = identity (4, 7);
    id.firmwareMinor = 3;
    id.serial = {}; // no serial: the value reads as all ones
    addDevice (id);

    AboutBox box (facts());
    const auto r = SupportReport::compose (facts());

    EXPECT_EQ (rowTexts (r), juce::String ("Tavo Remote Version: 1.0.26 | Build Date: Mar 25 2025")
                                 + " | Tavo 2 Rev: D | Firmware Version: 7.3  Mar 18 2024 | " + SupportReport::noticeLine);
    EXPECT_EQ (r.rows[2].y, 68) << "no driver rows without a PCIe device";
    EXPECT_EQ (r.entryCount, 1);

    const auto& report = box.getReport();
    EXPECT_TRUE (report.startsWith ("**********\n>>> PLEASE DO NOT EDIT ANY TEXT IN THIS BLOCK!\nTime and Date: "));
    EXPECT_TRUE (report.contains ("\nTavo Remote Version: 1.0.26\nBuild Date: "));
    EXPECT_TRUE (report.contains ("\nTavo 2 Rev: D\nFirmware Version: 7.3  Mar 18 2024\n\n"));
    EXPECT_FALSE (report.contains (SupportReport::noticeLine));
    EXPECT_TRUE (report.endsWith ("Operating System: Test\n>>> PLEASE DO NOT EDIT ANY TEXT IN THIS BLOCK!\n**********\n"));
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), report);
    EXPECT_EQ (box.getWidth(), 400);
    EXPECT_EQ (box.getHeight(), r.nextY + 44 + 32) << "two links and the clipboard note below the rows";
}

TEST_F (AboutBoxFacts, SeveralConvertersAreNumberedWithTheirSerials)
{
    addDevice();
    auto old = identity (3, 5);
    old.firmwareMinor = 2;
    addDevice (old);

    const auto rows = rowTexts (SupportReport::compose (facts()));
    EXPECT_TRUE (rows.contains (" | 1: Tavo 2 Serial Number: 3122070123 Rev: D | ")) << rows;
    EXPECT_TRUE (rows.contains (" | 2: Tavo Serial Number: 3122070123 Rev: C | ")) << rows;
}

TEST_F (AboutBoxFacts, APcieConverterShowsTheDriverAndItsThunderboltCardFirmware)
{
    addPcieDevice (0x3114, identity (4, 7, 20));
    ASSERT_NE (device (0), nullptr);
    driver.setControl (0, 48, 246, 0x0502'0E01); // 5.2 Build 14, letter a
    driver.setControl (0, 48, 247, 0x8C32);      // 2024-12-18
    driver.setControl (0, 48, 242, 0x0309);      // card firmware 9.3

    const auto r = SupportReport::compose (facts());
    ASSERT_GE (r.rows.size(), 8u);
    EXPECT_EQ (r.rows[2].text, "Driver Version: 5.2 Build 14a");
    EXPECT_EQ (r.rows[3].text, "Driver Date: Dec 18 2024");
    EXPECT_EQ (r.rows[4].y, 126);
    EXPECT_TRUE (r.rows[6].text.startsWith ("XC-TB")) << rowTexts (r);
    EXPECT_EQ (r.rows[7].text, " Firmware Version: 9.3") << "from the card, not the converter's XBay registers";
}

TEST (SupportReport, RememberedConvertersAreListedAsNotConnectedWithTheirCards)
{
    struct Case
    {
        int xbayKind;
        juce::uint8 board;
        juce::uint16 version;
        const char* cardRow;
        const char* firmwareRow;
    };
    const Case cases[] = {
        { 21, 2, 0x0305, "XC-DANTE Rev: B", " Firmware Version: 3.5" },
        { 50, 0, 0x0207, "XC-USB Rev: NC", " Firmware Version: 2" },
        { 23, 1, 0x0100, "XC-MADI Rev: A", " Firmware Version: 1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("card kind " + std::to_string (c.xbayKind));
        SupportFacts facts;
        facts.applicationName = "Tavo Remote";
        facts.numConnections = 2;
        facts.connections[0] = rememberedTavo (c.xbayKind, c.board, c.version);
        facts.connections[1] = rememberedTavo (0, 0, 0);

        const auto r = SupportReport::compose (facts);
        EXPECT_EQ (r.entryCount, 2);
        EXPECT_EQ (rowTexts (r), juce::String ("Tavo Remote Version:  | Build Date:  | 1: Tavo 2 Serial Number: 3122070123 Rev: D | Firmware Version: 7.4 | ")
                                     + c.cardRow + " | " + c.firmwareRow
                                     + " | 2: Tavo 2 Serial Number: 3122070123 Rev: D | Firmware Version: 7.4 | " + SupportReport::noticeLine);
        EXPECT_EQ (r.report.indexOf ("*** Not Connected ***\n\n1: Tavo 2"), r.report.indexOf ("*** Not Connected ***"));
        EXPECT_TRUE (r.report.contains ("*** Not Connected ***\n\n2: Tavo 2"));
        EXPECT_EQ (r.nextY, 68 + 4 * 22 + 14 + 2 * 22 + 14 + 22);
    }
}

TEST (SupportReport, NoConverterAndNoRecordListsNothing)
{
    SupportFacts facts;
    facts.numConnections = 1; // a slot without a converter's record
    const auto r = SupportReport::compose (facts);
    EXPECT_EQ (r.rows.size(), 3u) << "title, build date and the notice line";
    EXPECT_TRUE (r.report.contains ("*** Not Connected ***"));
}

TEST (AboutBox, SupportEmailCarriesTheWholeReportAsItsBody)
{
    const juce::String report = "Time and Date: now\nPath: /opt/a&b c?d=e#f%20\n";
    const auto url = AboutBox::supportEmailUrl (report).toString (false);

    ASSERT_TRUE (url.startsWith ("mailto:support@varkworks.com?subject=Vark%20Support%20Request&body="));
    const auto body = url.fromFirstOccurrenceOf ("&body=", false, false);
    EXPECT_FALSE (body.containsAnyOf ("&?#\n ")) << "nothing in the body may end it or start another field";
    EXPECT_EQ (juce::URL::removeEscapeChars (body), report);
}
