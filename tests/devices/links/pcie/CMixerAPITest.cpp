/*
 * Drives CMixerAPI against a VirtualXkMixer, checking both what its methods return and the raw
 * requests that reach the driver. Each test sets up devices, cards and controls on the virtual
 * driver first, then calls OpenDriver before using the other methods. The request test compares
 * code, input bytes and output size per call, and the last test checks the texts built for
 * different card kinds and serial values.
 */
#include "devices/links/pcie/CMixerAPI.h"
#include "platform/xkmixer/VirtualXkMixer.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<uint8_t>;

// Pads with zeros up to size, so a long fixed-size request can be written as its meaningful first
// bytes; a head longer than size would be cut.
Bytes withZeros (Bytes head, size_t size)
{
    head.resize (size, 0);
    return head;
}
} // namespace

TEST (MixerApi, OpensTheFirstDriverDeviceThatExists)
{
    tavo::VirtualXkMixer driver;
    driver.setDevicePresent (0, false);
    {
        CMixerAPI api (driver);
        EXPECT_EQ (api.OpenDriver(), 1) << "no device at all";
        // Starts non-zero to show that a failed GetControl clears the output instead of leaving it
        // untouched.
        uint32_t value = 7;
        EXPECT_EQ (api.GetControl (0, 48, 246, value), 1);
        EXPECT_EQ (value, 0u);
        EXPECT_EQ (api.GetCardKind (0), 0);
    }

    driver.setDevicePresent (3, true);
    driver.setDevicePresent (5, true);
    CMixerAPI api (driver);
    EXPECT_EQ (api.OpenDriver(), 0);
    // Devices 3 and 5 both exist; the lower number wins and 5 must not even be tried, hence the
    // open counts below.
    EXPECT_EQ (api.GetDeviceNumber(), 3);
    EXPECT_EQ (driver.getOpenCount (3), 1);
    EXPECT_EQ (driver.getOpenCount (5), 0);
}

TEST (MixerApi, SendsEveryRequestWithItsCodeAndByteLayout)
{
    tavo::VirtualXkMixer driver;
    for (int card = 0; card < 4; ++card)
        driver.addCard (card, 36);
    driver.setControl (2, 48, 246, 0x04021A01);
    // These three bytes wait in the pipe until the "MIDI read" case, which expects count == 3.
    driver.getPipe (1)->deliver ({ 0xF0, 0x7E, 0xF7 });

    CMixerAPI api (driver);
    ASSERT_EQ (api.OpenDriver(), 0);

    struct Case
    {
        const char* description;
        std::function<bool()> call;
        uint32_t code;
        Bytes input;
        size_t outputSize;
    };
    uint8_t readBuffer[16];
    int count = 0;
    uint32_t value = 0;
    const uint8_t message[] = { 0xF0, 0x00, 0x01, 0x54, 0x68, 0x04, 0x3C, 0xF7 };

    // Multi-byte fields are little-endian: 0x12345678 ends the set request as 78 56 34 12. MIDI
    // requests carry an 8-byte head before 2048 bytes of data, giving 2056; the read asks for 00
    // 08, which is 0x0800 = 2048, though the caller's buffer holds only 16.
    const std::vector<Case> cases {
        { "card info", [&] { return api.GetCardKind (3) == 36; }, 0x001D8FCC, withZeros ({ 3 }, 16), 16 },
        { "get control", [&] { return api.GetControl (2, 48, 246, value) == 0 && value == 0x04021A01; }, 0x001D4C40,
          { 2, 0, 48, 0, 51, 0, 246, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0 }, 20 },
        { "set control", [&] { return api.SetControl (1, 48, 248, 0x12345678) == 0; }, 0x001D8C44,
          { 1, 0, 48, 0, 51, 0, 248, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12 }, 0 },
        { "MIDI open", [&] { return api.MidiOpen (1); }, 0x001D4C80, { 1, 0, 0, 0 }, 0 },
        { "MIDI write", [&] { return api.MidiWrite (1, message, 8); }, 0x001D8C8C,
          withZeros ({ 1, 0, 0, 0, 8, 0, 0, 0, 0xF0, 0x00, 0x01, 0x54, 0x68, 0x04, 0x3C, 0xF7 }, 2056), 0 },
        { "MIDI read", [&] { return api.MidiRead (1, readBuffer, 16, count) && count == 3; }, 0x001D4C88,
          withZeros ({ 1, 0, 0, 0, 0x00, 0x08, 0, 0 }, 2056), 2056 },
        { "MIDI close", [&] { return api.MidiClose (1); }, 0x001D4C84, { 1, 0, 0, 0 }, 0 },
    };

    // The cases share one api and run in order, with MIDI open before write and read, and close
    // last. GetCardKind (3) must not be called before this loop, since a cached kind would send no
    // request.
    for (const auto& c : cases)
    {
        // Drops what OpenDriver or the previous case sent, so that exactly one request belongs to
        // this call.
        driver.clearRequests();
        EXPECT_TRUE (c.call()) << c.description;
        const auto requests = driver.getRequests();
        ASSERT_EQ (requests.size(), 1u) << c.description;
        EXPECT_EQ (requests[0].code, c.code) << c.description;
        EXPECT_EQ (requests[0].input, c.input) << c.description;
        EXPECT_EQ (requests[0].outputSize, c.outputSize) << c.description;
        EXPECT_TRUE (requests[0].accepted) << c.description;
    }

    uint32_t asio = 0;
    EXPECT_TRUE (driver.getControl (1, 48, 248, asio) && asio == 0x12345678) << "the set reached the card";
    driver.clearRequests();
    EXPECT_EQ (api.GetCardKind (3), 36);
    EXPECT_TRUE (driver.getRequests().empty()) << "the kind is cached";
}

TEST (MixerApi, DescribesCardsByNameAndBySerialOrBusAndSlot)
{
    struct Case
    {
        uint16_t kind, bus;
        uint32_t slot;
        // Wider than 32 bits so that -1 stays distinct from the valid control value 0xFFFFFFFF.
        int64_t serial; // -1: the control is missing
        const char* name;
        const char* description;
    };
    // Only the first serial is shown as a number, and not as its plain decimal, which would be
    // 824463483. A serial of 0, 0xFFFFFFFF or 0x31245FFF, or a missing control, falls back to bus
    // and slot. An unlisted kind such as 777 still succeeds, with the name "Unknown!".
    const std::vector<Case> cases {
        { 12564, 1, 0, 0x3124507B, "Tavo-TB", "Thunderbolt (3118050123)" },
        { 36, 2, 0, 0x31245FFF, "Vark D16", "PCIe (Bus 2 Slot 0)" },
        { 12566, 4, 1, 0xFFFFFFFF, "Tavo-TB3", "Thunderbolt (Bus 4 Slot 1)" },
        { 97, 3, 2, 0, "Vark Cairn", "Thunderbolt (Bus 3 Slot 2)" },
        { 24596, 7, 3, -1, "Zenith(n)", "Thunderbolt (Bus 7 Slot 3)" },
        { 777, 5, 6, -1, "Unknown!", "PCIe (Bus 5 Slot 6)" },
    };

    for (const auto& c : cases)
    {
        tavo::VirtualXkMixer driver;
        driver.addCard (1, c.kind, c.bus, c.slot);
        if (c.serial >= 0)
            driver.setControl (1, 48, 244, (uint32_t) c.serial);
        CMixerAPI api (driver);
        ASSERT_EQ (api.OpenDriver(), 0);

        char name[256] = {}, description[256] = {};
        EXPECT_EQ (api.GetCardDescription (1, name, description), 0) << c.name;
        EXPECT_STREQ (name, c.name);
        EXPECT_STREQ (description, c.description);
        EXPECT_EQ (api.GetCardDescription (2, name, description), 1) << "no card 2";
    }
}
