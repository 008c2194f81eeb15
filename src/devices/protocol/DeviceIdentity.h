#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The identity of a device, decoded on demand from its register image (registers 0..31 at
    least). Nothing is cached: the image is the only source. CMidiDevice offers these as its own
    accessors; the device manager, the update checker and the about box use the text helpers. */
namespace tavo
{
constexpr uint32_t noSerial = 0xFFFFFFFF;

/** REG_MODEL, except that a Zenith 16 or 8 whose REG_MODEL_VARIANT is 96 counts as a Zenith(n). */
int effectiveModel (const uint8_t* registers);

int firmwareMajor (const uint8_t* registers);
int firmwareMinor (const uint8_t* registers);

/** Major × 256 + minor, 14 bits. */
int firmwareVersion (const uint8_t* registers);

/** The parts of a version word kept as major × 256 + minor (firmwareVersion, xbayVersion and the
    connection records). */
constexpr int versionMajor (uint32_t word) { return static_cast<int> ((word >> 8) & 0xFF); }
constexpr int versionMinor (uint32_t word) { return static_cast<int> (word & 0xFF); }
static_assert (versionMajor (0x0704) == 7 && versionMinor (0x0704) == 4);

int boardRevision (const uint8_t* registers);

/** The current generation of converter: a Tavo with board revision 4 or later. */
bool isCurrentTavo (const uint8_t* registers);

/** Registers above 255 are addressed with long messages: firmware major above 5, or a Tavo
    with board revision 4 or later. */
bool supportsLongAddressing (const uint8_t* registers);

/** The newer host modes and layout: a Tavo with board revision 4 or later, or firmware major above 6. */
bool supportsExtendedMode (const uint8_t* registers);

/** The 32-bit serial value of the device, noSerial when REG_SERIAL_0 is 0 or 255. */
uint32_t deviceSerial (const uint8_t* registers);

/** REG_XBAY_KIND, with 23 reported as 19. */
int xbayKind (const uint8_t* registers);

/** The serial value of the XBay card (kind in the top byte), noSerial when it has none. */
uint32_t xbaySerial (const uint8_t* registers);

/** REG_XBAY_VERSION × 256 + REG_XBAY_VERSION_LO (the low byte only for models 49 and 96). */
uint16_t xbayVersion (const uint8_t* registers);

uint8_t xbayBoard (const uint8_t* registers);

/** Firmware date code: from REG_FW_DATE_LO/HI where the firmware reports it, from a table by
    version for older Tavo firmware, 0 otherwise. */
uint16_t firmwareDateCode (const uint8_t* registers);

/** A date code unpacked: year counted from 2000 (7 bits), month 1..12, day 1..31. */
struct DateCode
{
    int year, month, day;
};

constexpr DateCode decodeDateCode (uint16_t code)
{
    return { 2000 + (((code >> 5) & 7) << 4 | (code >> 12)), (code >> 8) & 15, code & 31 };
}

/** The printed serial number, or an empty string when the value holds no serial (0, all
    ones, or a unit number of FFF). */
juce::String serialText (uint32_t serial);

/** The four fields of a serial value as printed, whatever the value holds. */
juce::String serialDigits (uint32_t serial);

/** A date code as "Mar 25 2025". */
juce::String dateCodeText (uint16_t code);

/** Name of a model or card kind code (also the 16-bit model × 256 + link codes of the driver). */
const char* modelName (int code);

/** Name of a card kind as the PCIe/Thunderbolt card list shows it. */
const char* pcieCardName (int code);
} // namespace tavo
