#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace tavo::sim
{
/** A serial number as printed on the unit: two two-digit fields and a four-digit unit number
    ("22070123"). A second field of 0 means the unit has no serial. */
struct SerialNumber
{
    int first = 0;  // 0..63
    int second = 0; // 0..63, 0 = no serial
    int unit = 0;   // 0..4095

    /** "22070123", or "none". */
    static std::optional<SerialNumber> parse (const juce::String& text);
    juce::String toString() const;
};

struct FirmwareDate
{
    int year = 2024, month = 3, day = 18;

    /** "YYYY-MM-DD" with a year from 2000 to 2127. */
    static std::optional<FirmwareDate> parse (const juce::String& text);
    /** Day in bits 4..0, year bits 6..4 in bits 7..5, month in bits 11..8, year bits 3..0 in
        bits 15..12; the year counted from 2000. */
    uint16_t code() const;
    juce::String toString() const;
};

/** Who the simulated converter says it is. The defaults describe a current unit: a Tavo with
    board revision 4 and a recent firmware, no card in the expansion bay. */
struct IdentityOptions
{
    int model = 49;   // 49 Tavo, 38 Zenith 16, 39 Zenith 8
    int variant = 0;  // 96 or 97 turn a model 38 or 39 into another product
    int boardRevision = 4;
    int firmwareMajor = 7;
    int firmwareMinor = 4;
    FirmwareDate firmwareDate;
    SerialNumber serial { 22, 7, 123 };

    int xbayKind = 0; // 0 = empty bay; 19 MADI, 20 TB, 21 Dante, 22 TB3, 24 HD, 25 FW, 50 USB
    SerialNumber xbaySerial;
    int xbayVersion = 0, xbayVersionLo = 0;
    int xbayBoard = 0;
    bool xbayFixesClock = false; // the card dictates clock source and rate

    /** Empty when the options describe a unit the model can stand for; otherwise what is wrong. */
    juce::String validate() const;

    /** One line for the program's start-up message. */
    juce::String describe() const;

    /** Writes the identity registers (model, variant, firmware, date, serials, expansion card). */
    void writeTo (uint8_t* registers) const;
};
} // namespace tavo::sim
