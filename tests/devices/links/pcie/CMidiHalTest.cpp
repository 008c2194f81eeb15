/*
 * Checks CMidiHal, the link to PCIe and Thunderbolt cards, against a virtual mixer driver.
 * Constructing a CMidiHal finds the driver, picks the accepted cards and logs them, so cards and
 * controls must be set up, and the log capture started, before that. Connections are then numbered
 * without gaps while keeping their card numbers, and the calls to start, read, write and stop go
 * to the card behind the connection. PcieCard reaches the same cards for single control values.
 */
#include "devices/links/pcie/CMidiHal.h"
#include "devices/links/pcie/PcieCard.h"
#include "devices/protocol/InMemoryLink.h"
#include "platform/xkmixer/VirtualXkMixer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// The log prints these type numbers in hexadecimal: 12564 appears as 3114 and 12566 as 3116.
const std::vector<uint16_t> managerKinds { 49, 12564, 12566 };

// Gives the card number behind each connection. The two differ when cards are missing or refused:
// with cards 3 and 5 accepted, connection 1 is card 5.
std::vector<uint16_t> cardsOf (CMidiHal& hal)
{
    std::vector<uint16_t> cards;
    for (uint16_t i = 0; i < hal.GetNumberOfConnections(); ++i)
        cards.push_back (hal.GetCardNumber (i));
    return cards;
}
} // namespace

// Device number 0 is absent at first, so the card added to the driver cannot be reached and the
// link stays empty without failing. Once device 3 is present, the search has to go on past the
// missing numbers to find it.
TEST (MidiHal, FindsTheDriverPastMissingDeviceNumbers)
{
    tavo::VirtualXkMixer driver;
    driver.setDevicePresent (0, false);
    driver.addCard (0, 12564);
    {
        LogCapture log;
        CMidiHal hal (managerKinds, driver);
        EXPECT_EQ (hal.GetNumberOfConnections(), 0);
        EXPECT_FALSE (log.contains ("Adding") || log.contains ("Driver")) << "no driver: nothing logged";
    }

    driver.setDevicePresent (3, true);
    CMidiHal hal (managerKinds, driver);
    EXPECT_EQ (hal.GetMixerAPI()->GetDeviceNumber(), 3);
    EXPECT_EQ (hal.GetNumberOfConnections(), 1);
    EXPECT_EQ (hal.GetInterfaceType(), 1);
}

// A list that is given decides alone, so type 36 is accepted when named there. An empty list does
// not mean no cards: it switches to a built-in choice that takes types 9748, 12566, 20 and 12564
// but leaves out 36.
TEST (MidiHal, AcceptsCardsByTheListOrWithoutOneTheConvertersOnThunderbolt)
{
    struct Case
    {
        const char* description;
        std::vector<uint16_t> list;
        std::vector<uint16_t> expectedCards;
        std::vector<const char*> logged;
    };
    // Cards 0..5: a D16 PCIe card, a Zenith 16 on Thunderbolt, none, a Tavo on Thunderbolt 3,
    // a plain XC-TB card, a Tavo on Thunderbolt.
    const std::vector<Case> cases {
        { "the device manager's list", managerKinds, { 3, 5 },
          { "On List: Adding Connection [0] for Card [3] 3116", "On List: Adding Connection [1] for Card [5] 3114" } },
        { "an empty list", {}, { 1, 3, 4, 5 },
          { "No List: Adding Connection [0] for Card [1] 2614", "No List: Adding Connection [1] for Card [3] 3116",
            "No List: Adding Connection [2] for Card [4] 0014", "No List: Adding Connection [3] for Card [5] 3114" } },
        { "a list naming the PCIe card", { 36 }, { 0 }, { "On List: Adding Connection [0] for Card [0] 0024" } },
    };

    for (const auto& c : cases)
    {
        // Card 2 is left out on purpose, so the search must step over a gap instead of ending at
        // the first missing card.
        tavo::VirtualXkMixer driver;
        driver.addCard (0, 36);
        driver.addCard (1, 9748);
        driver.addCard (3, 12566);
        driver.addCard (4, 20);
        driver.addCard (5, 12564);
        LogCapture log;
        CMidiHal hal (c.list, driver);
        EXPECT_EQ (cardsOf (hal), c.expectedCards) << c.description;
        for (auto* line : c.logged)
            EXPECT_TRUE (log.contains (line)) << c.description << ": " << line;
    }
}

// The version holds one byte for each part: 0x04021A01 is 4, 2, build 0x1A = 26 and 1 for the
// letter a, while a last byte of 0 adds no letter. In the date 0x732F, the top nibble 7 plus 16
// for the set 0x20 bit makes 2023, the next nibble 3 is March and the low five bits are day 15.
TEST (MidiHal, LogsTheDriverVersionAndDateOfTheFirstCard)
{
    struct Case
    {
        uint32_t version;
        uint16_t date;
        const char* versionLine;
        const char* dateLine;
    };
    const std::vector<Case> cases {
        { 0x04021A01, 0x732F, "Driver Version: 4.2 Build 26a", "Driver Date: Mar 15 2023" },
        { 0x030B0700, 0xC101, "Driver Version: 3.11 Build 7", "Driver Date: Jan 01 2012" },
    };
    for (const auto& c : cases)
    {
        tavo::VirtualXkMixer driver;
        driver.addCard (2, 12564);
        driver.addCard (6, 12564);
        driver.setControl (2, 48, 246, c.version);
        driver.setControl (2, 48, 247, c.date);
        // Card 6 carries another version, which must not stand in for that of card 2, the first
        // one present.
        driver.setControl (6, 48, 246, 0x09090900);
        LogCapture log;
        CMidiHal hal ({}, driver);
        // Whole lines are compared, so a stray letter after "Build 7" would fail the test.
        const auto lines = juce::StringArray::fromLines (log.text());
        EXPECT_TRUE (lines.contains (c.versionLine)) << log.text();
        EXPECT_TRUE (lines.contains (c.dateLine)) << log.text();
    }
}

// A type without a known name still counts as success and yields "Unknown!", so the return value
// does not tell whether the name was recognised.
TEST (MidiHal, NamesConnectionsByTheThunderboltGeneration)
{
    tavo::VirtualXkMixer driver;
    driver.addCard (0, 12564);
    driver.addCard (1, 12566);
    driver.addCard (2, 36);
    CMidiHal hal ({ 12564, 12566, 36 }, driver);

    const std::vector<std::string> expected { "Thunderbolt", "Thunderbolt 3", "Unknown!" };
    for (uint16_t i = 0; i < 3; ++i)
    {
        char name[32] = {};
        EXPECT_TRUE (hal.GetConnectionName (i, name, (int) sizeof (name)));
        EXPECT_EQ (std::string (name), expected[i]);
    }
    // Six bytes leave room for five characters and the terminating zero.
    char shortName[6] = {};
    EXPECT_TRUE (hal.GetConnectionName (1, shortName, (int) sizeof (shortName)));
    EXPECT_STREQ (shortName, "Thund");
}

// Three limits apply to a read: the bytes waiting, the 2048-byte data area of one request and the
// caller's capacity. The smallest decides the count.
TEST (MidiHal, ReadsAtMostTheRequestsDataAreaAndTheCallersCapacity)
{
    tavo::VirtualXkMixer driver;
    driver.addCard (0, 12564);
    CMidiHal hal ({}, driver);
    ASSERT_TRUE (hal.Start (0));

    std::vector<uint8_t> sent (3000);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = (uint8_t) i;
    std::vector<uint8_t> buffer (4095);
    int n = -1;

    driver.getPipe (0)->deliver (sent.data(), 1500);
    ASSERT_TRUE (hal.Read (0, buffer.data(), 4095, n));
    EXPECT_EQ (n, 1500);
    EXPECT_TRUE (std::equal (buffer.begin(), buffer.begin() + 1500, sent.begin()));

    driver.getPipe (0)->deliver (sent.data(), 3000);
    // The driver now claims 2100 bytes. Trusting that number would copy 52 bytes from beyond the
    // data area, so the count is held at 2048.
    driver.setClaimedReadCount (0, 2100);
    ASSERT_TRUE (hal.Read (0, buffer.data(), 4095, n));
    EXPECT_EQ (n, 2048) << "a claim beyond the data area";
    driver.setClaimedReadCount (0, -1);
    ASSERT_TRUE (hal.Read (0, buffer.data(), 100, n));
    EXPECT_EQ (n, 100);

    driver.setMidiReadFails (0, true);
    // The count still holds 100 from the previous read, so the zero shows that a failed read
    // resets it.
    EXPECT_FALSE (hal.Read (0, buffer.data(), 4095, n));
    EXPECT_EQ (n, 0);
}

// IsOpen reports the link's own mark, not the state of the driver: Start sets it even when the
// open fails, and a further Start then returns true without a request. Only Stop or the destructor
// sends the close, so a caller must heed the first result of Start.
TEST (MidiHal, OpensAndClosesTheCardsMidiChannelAndKeepsAFailedOpenMarked)
{
    tavo::VirtualXkMixer driver;
    driver.addCard (0, 12564);
    driver.addCard (1, 12566);
    driver.setMidiOpenFails (1, true);
    LogCapture log;
    {
        CMidiHal hal ({}, driver);
        ASSERT_EQ (hal.GetNumberOfConnections(), 2);
        EXPECT_TRUE (hal.Stop (0)) << "never started";
        EXPECT_FALSE (hal.IsOpen (0));

        const uint8_t message[] = { 0xF0, 0x00, 0x01, 0x54, 0x00, 0x6C, 0x00, 0xF7 };
        EXPECT_FALSE (hal.Write (0, message, 8));
        EXPECT_TRUE (log.contains ("CMidiHal::MIDIWrite Failed!"));

        ASSERT_TRUE (hal.Start (0));
        EXPECT_TRUE (hal.IsOpen (0));
        EXPECT_TRUE (driver.isMidiOpen (0));
        EXPECT_TRUE (hal.Write (0, message, 8));

        // The failed card stays marked: Start is not retried, reads fail.
        EXPECT_FALSE (hal.Start (1));
        EXPECT_TRUE (log.contains ("CMidiHal::Start Failed!"));
        EXPECT_TRUE (hal.IsOpen (1));
        // Emptied first, so that an empty list afterwards proves the second Start never reached
        // the driver.
        driver.clearRequests();
        EXPECT_TRUE (hal.Start (1));
        EXPECT_TRUE (driver.getRequests().empty());
        uint8_t buffer[64];
        int n = 0;
        EXPECT_FALSE (hal.Read (1, buffer, 64, n));

        EXPECT_TRUE (hal.Stop (0));
        EXPECT_FALSE (driver.isMidiOpen (0));
        EXPECT_FALSE (hal.IsOpen (0));
        // Started again so that the destructor finds card 0 open as well as the marked card 1.
        ASSERT_TRUE (hal.Start (0));

        // Out of range.
        EXPECT_FALSE (hal.IsOpen (2));
        EXPECT_FALSE (hal.Start (2));
        EXPECT_FALSE (hal.Read (2, buffer, 64, n));
        EXPECT_FALSE (hal.Write (2, message, 8));
        // Clearing last leaves only the destructor's requests to be counted below.
        driver.clearRequests();
    }
    EXPECT_FALSE (driver.isMidiOpen (0)) << "closed by the destructor";
    const auto requests = driver.getRequests();
    ASSERT_EQ (requests.size(), 2u) << "one close for each marked card";
    EXPECT_EQ (requests[0].code, 0x001D4C84u);
    EXPECT_EQ (requests[1].code, 0x001D4C84u);
}

TEST (PcieCard, IsReachedThroughThePcieLinkItselfNotThroughTheTypeNumber)
{
    tavo::VirtualXkMixer driver;
    driver.addCard (3, 12566);
    driver.addCard (5, 12564);
    driver.setControl (5, CMixerAPI::lineCard, CMixerAPI::controlAsioBuffer, 512);
    CMidiHal hal (managerKinds, driver);

    // Connection 1 leads to card 5, since the accepted cards are 3 and 5.
    const auto card = tavo::PcieCard::of (&hal, 1);
    EXPECT_EQ (card.link, &hal);
    EXPECT_EQ (card.card, 5);
    uint32_t value = 0;
    EXPECT_TRUE (card.read (CMixerAPI::controlAsioBuffer, value));
    EXPECT_EQ (value, 512u);
    card.write (CMixerAPI::controlAsioBuffer, 64);
    EXPECT_TRUE (driver.getControl (5, CMixerAPI::lineCard, CMixerAPI::controlAsioBuffer, value));
    EXPECT_EQ (value, 64u);

    // A connection the link does not have names no card the driver answers for.
    EXPECT_FALSE (tavo::PcieCard::of (&hal, 2).read (CMixerAPI::controlAsioBuffer, value));

    // Another link, even one that reports the PCIe type number, and no link give no card.
    InMemoryLink lookalike (1, CMidiInterface::interfacePcie);
    for (CMidiInterface* link : { static_cast<CMidiInterface*> (&lookalike), static_cast<CMidiInterface*> (nullptr) })
    {
        const auto none = tavo::PcieCard::of (link, 0);
        EXPECT_EQ (none.link, nullptr);
        EXPECT_EQ (none.mixer, nullptr);
        EXPECT_FALSE (none.read (CMixerAPI::controlAsioBuffer, value));
        // A write without a card is dropped silently; the value 64 read from card 5 afterwards
        // confirms that 128 went nowhere.
        none.write (CMixerAPI::controlAsioBuffer, 128); // nothing happens
    }
    EXPECT_TRUE (driver.getControl (5, CMixerAPI::lineCard, CMixerAPI::controlAsioBuffer, value));
    EXPECT_EQ (value, 64u);
}
