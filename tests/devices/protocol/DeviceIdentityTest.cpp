/*
 * Checks the functions that work out model, firmware, serial number and XBay card from a
 * converter's register values. Tests that need registers fill a 128-byte image and pass its raw
 * pointer on, so no device or link is involved. The effective model matters beyond its own test:
 * the top byte of the serial number and the XBay version both follow it rather than the raw
 * REG_MODEL value.
 */
#include "devices/protocol/DeviceIdentity.h"
#include "devices/protocol/RegisterMap.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <utility>

using namespace tavo;

namespace
{
using Image = std::array<uint8_t, 128>;

// Registers not listed read as 0. An address must be below 128, as operator[] does not check it,
// and a later pair for the same address wins.
Image image (std::initializer_list<std::pair<uint16_t, uint8_t>> values)
{
    Image r {};
    for (auto [address, value] : values)
        r[address] = value;
    return r;
}

// Board revision in the high nibble of REG_FW_VERSION_HI, major in REG_FW_VERSION_LO bits 5..0.
constexpr uint8_t versionHi (int board, int minor) { return static_cast<uint8_t> (board << 4 | minor >> 2); }
// The six-bit minor number is split over both registers: its upper four bits go to the low nibble
// of the high register, its lower two to bits 7..6 here. versionHi does not mask it, so a minor
// above 63 would spill into the board nibble.
constexpr uint8_t versionLo (int major, int minor) { return static_cast<uint8_t> ((minor & 3) << 6 | major); }
} // namespace

TEST (DeviceIdentity, AZenith16WithVariant96IsAZenithNEverywhere)
{
    const auto r = image ({ { REG_MODEL, 38 }, { REG_MODEL_VARIANT, 96 }, { REG_SERIAL_0, 5 }, { REG_SERIAL_2, 1 } });
    EXPECT_EQ (effectiveModel (r.data()), 96);
    EXPECT_EQ (deviceSerial (r.data()) >> 24, 96u);
    // Both registers must match: variant 95 leaves model 38, and variant 96 changes nothing on
    // model 49.
    EXPECT_EQ (effectiveModel (image ({ { REG_MODEL, 38 }, { REG_MODEL_VARIANT, 95 } }).data()), 38);
    EXPECT_EQ (effectiveModel (image ({ { REG_MODEL, 49 }, { REG_MODEL_VARIANT, 96 } }).data()), 49);
}

TEST (DeviceIdentity, VersionAddressingModeAndDateFollowModelBoardAndFirmware)
{
    struct Row
    {
        const char* description;
        Image r;
        bool longAddressing, extended;
        uint16_t date;
    };
    // A Tavo gets long addressing from board 4 at firmware 3, or from firmware 6 even at board 0.
    // Extended mode is on just in the two rows whose date comes from the registers. The board 3
    // row fills REG_FW_DATE_HI as well, to show that the register is ignored there.
    const Row rows[] = {
        { "Tavo board 4, firmware 3: date from the registers",
          image ({ { REG_MODEL, 49 }, { REG_FW_VERSION_HI, versionHi (4, 0) }, { REG_FW_VERSION_LO, versionLo (3, 0) }, { REG_FW_DATE_LO, 0x0E }, { REG_FW_DATE_HI, 0xD5 } }),
          true, true, 0xD50E },
        { "Tavo board 3, firmware 3: date from the table",
          image ({ { REG_MODEL, 49 }, { REG_FW_VERSION_HI, versionHi (3, 0) }, { REG_FW_VERSION_LO, versionLo (3, 0) }, { REG_FW_DATE_HI, 0xD5 } }),
          false, false, 0xC21B },
        { "Tavo firmware 6.2", image ({ { REG_MODEL, 49 }, { REG_FW_VERSION_HI, versionHi (0, 2) }, { REG_FW_VERSION_LO, versionLo (6, 2) } }), true, false, 0xCC09 },
        { "Tavo firmware 6.3 has no date", image ({ { REG_MODEL, 49 }, { REG_FW_VERSION_LO, versionLo (6, 3) } }), true, false, 0 },
        { "Tavo firmware 0", image ({ { REG_MODEL, 49 } }), false, false, 0xC101 },
        { "Zenith 16 firmware 7: date from the registers",
          image ({ { REG_MODEL, 38 }, { REG_FW_VERSION_LO, versionLo (7, 0) }, { REG_FW_DATE_LO, 0x01 }, { REG_FW_DATE_HI, 0xC1 } }), true, true, 0xC101 },
        { "Zenith 16 firmware 5: no date", image ({ { REG_MODEL, 38 }, { REG_FW_VERSION_LO, versionLo (5, 0) } }), false, false, 0 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (supportsLongAddressing (row.r.data()), row.longAddressing) << row.description;
        EXPECT_EQ (supportsExtendedMode (row.r.data()), row.extended) << row.description;
        EXPECT_EQ (firmwareDateCode (row.r.data()), row.date) << row.description;
    }

    // The two registers hold 0x5B and 0x4C: board 5, major 12, and minor 11 * 4 + 1 = 45.
    const auto r = image ({ { REG_FW_VERSION_HI, versionHi (5, 45) }, { REG_FW_VERSION_LO, versionLo (12, 45) } });
    EXPECT_EQ (firmwareMajor (r.data()), 12);
    EXPECT_EQ (firmwareMinor (r.data()), 45);
    EXPECT_EQ (firmwareVersion (r.data()), 12 * 256 + 45);
    EXPECT_EQ (boardRevision (r.data()), 5);

    const auto date = decodeDateCode (0xCB0E);
    EXPECT_EQ (date.year, 2012);
    EXPECT_EQ (date.month, 11);
    EXPECT_EQ (date.day, 14);
    // The year is split: its low nibble is in bits 15..12 and its upper three bits in bits 7..5,
    // so 0x35E1 gives 3 and 7, hence 0x73. In 0xCB0E bits 7..5 are 0 and the year is just 0xC.
    EXPECT_EQ (decodeDateCode (0x35E1).year, 2000 + 0x73);
}

TEST (DeviceIdentity, SerialValuesAndTheirText)
{
    const auto r = image ({ { REG_MODEL, 49 }, { REG_SERIAL_0, 5 }, { REG_SERIAL_1, 0x23 }, { REG_SERIAL_2, 0x34 }, { REG_SERIAL_3, 0x02 } });
    const uint32_t v = deviceSerial (r.data());
    // Together this is 0x31385234. The text begins with 31, which is 49 in hex, and ends with
    // 0564, which is 0x234 in decimal.
    EXPECT_EQ (v, (49u << 24) | (3u << 20) | (2u << 18) | (5u << 12) | 0x234u);
    EXPECT_EQ (serialText (v), "3135050564");

    // Both 255 and 0 in REG_SERIAL_0 mean no serial number, even with a unit number present.
    EXPECT_EQ (deviceSerial (image ({ { REG_MODEL, 49 }, { REG_SERIAL_0, 255 }, { REG_SERIAL_2, 1 } }).data()), noSerial);
    EXPECT_EQ (deviceSerial (image ({ { REG_MODEL, 49 }, { REG_SERIAL_2, 1 } }).data()), noSerial);
    EXPECT_EQ (serialText (noSerial), "");
    EXPECT_EQ (serialText (0), "");
    EXPECT_EQ (serialText ((49u << 24) | (5u << 12) | 0xFFFu), "") << "unit number FFF";

    const auto card = image ({ { REG_MODEL, 49 }, { REG_XBAY_KIND, 23 }, { REG_XBAY_SERIAL_0, 7 }, { REG_XBAY_SERIAL_2, 9 } });
    // Register value 23 is reported as kind 19, and the card's serial number carries that 19 in
    // its top byte, not the raw value or the model.
    EXPECT_EQ (xbayKind (card.data()), 19);
    EXPECT_EQ (xbaySerial (card.data()), (19u << 24) | (7u << 12) | 9u);
}

TEST (DeviceIdentity, XBayVersionUsesTheLowByteOnlyOnModels49And96)
{
    const auto tavo = image ({ { REG_MODEL, 49 }, { REG_XBAY_VERSION, 2 }, { REG_XBAY_VERSION_LO, 7 }, { REG_XBAY_BOARD, 0x41 } });
    EXPECT_EQ (xbayVersion (tavo.data()), 0x0207);
    EXPECT_EQ (xbayBoard (tavo.data()), 0x41);
    // REG_MODEL is 38 here, so the low byte counts only because the variant makes the effective
    // model 96.
    EXPECT_EQ (xbayVersion (image ({ { REG_MODEL, 38 }, { REG_MODEL_VARIANT, 96 }, { REG_XBAY_VERSION, 2 }, { REG_XBAY_VERSION_LO, 7 } }).data()), 0x0207);
    EXPECT_EQ (xbayVersion (image ({ { REG_MODEL, 38 }, { REG_XBAY_VERSION, 2 }, { REG_XBAY_VERSION_LO, 7 } }).data()), 0x0200);
}

TEST (DeviceIdentity, ModelNameTablesDifferForLinkCodes)
{
    EXPECT_STREQ (modelName (49), "Tavo");
    EXPECT_STREQ (modelName (10004), "Zenith 8");
    EXPECT_STREQ (modelName (24596), "Zenith(n)-TB");
    EXPECT_STREQ (modelName (23), "Unknown!");
    EXPECT_STREQ (pcieCardName (24596), "Zenith(n)");
    EXPECT_STREQ (pcieCardName (48), "Vark D16e-50");
    EXPECT_STREQ (pcieCardName (49), "Unknown!");
}
