/*
 * Parses, checks and prints the identity a simulated converter reports, and packs it into
 * registers. The parse functions turn text into range-checked values, validate() checks the
 * numeric options together, and writeTo() stores the set as bytes and bit fields. writeTo() cuts
 * off what does not fit and reports nothing, so validate() belongs before it.
 */
#include "simulator/Identity.h"

#include "simulator/DeviceRegisters.h"

namespace tavo::sim
{
namespace
{
    // getIntValue() reads non-numeric text as 0 and accepts a sign, so the parsers test for plain
    // digits first.
    bool allDigits (const juce::String& s) { return s.isNotEmpty() && s.containsOnly ("0123456789"); }

    // Stores the second field before the first, then the unit's low 8 and high 4 bits: 22070123
    // becomes 7, 22, 123, 0.
    void writeSerial (uint8_t* r, int at, const SerialNumber& s)
    {
        r[at] = (uint8_t) s.second;
        r[at + 1] = (uint8_t) s.first;
        r[at + 2] = (uint8_t) (s.unit & 0xFF);
        r[at + 3] = (uint8_t) ((s.unit >> 8) & 0x0F);
    }

    bool serialInRange (const SerialNumber& s)
    {
        // The unit's limit follows from its 12 bits in writeSerial(): 4095 is stored as 0xFF and
        // 0x0F.
        return s.first >= 0 && s.first <= 63 && s.second >= 0 && s.second <= 63 && s.unit >= 0 && s.unit <= 4095;
    }
} // namespace

std::optional<SerialNumber> SerialNumber::parse (const juce::String& text)
{
    // The default serial has second = 0, which toString() prints as "none" again.
    if (text.equalsIgnoreCase ("none"))
        return SerialNumber {};
    if (text.length() != 8 || ! allDigits (text))
        return std::nullopt;

    SerialNumber s { text.substring (0, 2).getIntValue(), text.substring (2, 4).getIntValue(), text.substring (4).getIntValue() };
    if (! serialInRange (s))
        return std::nullopt;
    return s;
}

juce::String SerialNumber::toString() const
{
    if (second == 0)
        return "none";
    return juce::String::formatted ("%02d%02d%04d", first, second, unit);
}

std::optional<FirmwareDate> FirmwareDate::parse (const juce::String& text)
{
    // Each dash splits, so a doubled dash yields an empty part and a leading one a fourth part;
    // both are refused.
    const auto parts = juce::StringArray::fromTokens (text, "-", "");
    if (parts.size() != 3 || ! allDigits (parts[0]) || ! allDigits (parts[1]) || ! allDigits (parts[2]))
        return std::nullopt;

    FirmwareDate d { parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue() };
    if (d.year < 2000 || d.year > 2127 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31)
        return std::nullopt;
    return d;
}

uint16_t FirmwareDate::code() const
{
    const int y = year - 2000;
    // For 2024-03-18, y is 24: day 0x12, upper year bits 1 << 5, month 3 << 8 and lower year bits
    // 8 << 12 add up to 0x8332.
    return (uint16_t) ((day & 0x1F) | (((y >> 4) & 7) << 5) | ((month & 0x0F) << 8) | ((y & 0x0F) << 12));
}

juce::String FirmwareDate::toString() const
{
    return juce::String::formatted ("%04d-%02d-%02d", year, month, day);
}

juce::String IdentityOptions::validate() const
{
    // The checks run in order and the first failure is the one reported.
    if (model != 49 && model != 38 && model != 39)
        return "model must be 49, 38 or 39";
    // A variant of 0 means none and passes.
    if (variant != 0 && variant != 96 && variant != 97)
        return "variant must be 96 or 97";
    if (variant != 0 && model == 49)
        return "a variant applies to models 38 and 39 only";
    if (boardRevision < 0 || boardRevision > 15)
        return "board revision must be 0..15";
    if (firmwareMajor < 0 || firmwareMajor > 63 || firmwareMinor < 0 || firmwareMinor > 63)
        return "firmware major and minor must be 0..63";
    if (xbayKind < 0 || xbayKind > 255 || xbayBoard < 0 || xbayBoard > 255)
        return "expansion card kind and board must be 0..255";
    if (xbayVersion < 0 || xbayVersion > 255 || xbayVersionLo < 0 || xbayVersionLo > 255)
        return "expansion card version parts must be 0..255";
    if (! serialInRange (serial) || ! serialInRange (xbaySerial))
        return "serial fields out of range";
    return {};
}

juce::String IdentityOptions::describe() const
{
    // This name stands only while variant is neither 96 nor 97; those replace it below.
    juce::String name = model == 49 ? "Tavo" : (model == 38 ? "Zenith 16" : "Zenith 8");
    if (variant == 96)
        name = "Zenith(n)";
    else if (variant == 97)
        name = "Vark Cairn";

    juce::String text;
    text << name << " (model " << model;
    if (variant != 0)
        text << ", variant " << variant;
    text << "), board " << boardRevision << ", firmware " << firmwareMajor << "." << firmwareMinor << " ("
         << firmwareDate.toString() << "), serial " << serial.toString();
    if (xbayKind != 0)
        text << ", expansion card " << xbayKind << " version " << xbayVersion << "." << xbayVersionLo << " serial "
             << xbaySerial.toString();
    return text;
}

void IdentityOptions::writeTo (uint8_t* r) const
{
    r[reg::model] = (uint8_t) model;
    r[reg::modelVariant] = (uint8_t) variant;
    const auto date = firmwareDate.code();
    r[reg::fwDateLo] = (uint8_t) (date & 0xFF);
    r[reg::fwDateHi] = (uint8_t) (date >> 8);
    // The six-bit minor version is split over two registers: 7.4 with board 4 gives 7 here, as the
    // low two bits of 4 are 0, and 0x41 in the next, 1 from the minor version and 4 from the
    // board.
    r[reg::fwVersionLo] = (uint8_t) ((firmwareMajor & 0x3F) | ((firmwareMinor & 3) << 6));
    r[reg::fwVersionHi] = (uint8_t) (((firmwareMinor >> 2) & 0x0F) | ((boardRevision & 0x0F) << 4));
    writeSerial (r, reg::serial0, serial);
    r[reg::xbayKind] = (uint8_t) xbayKind;
    r[reg::xbayVersion] = (uint8_t) xbayVersion;
    r[reg::xbayBoard] = (uint8_t) xbayBoard;
    r[reg::xbayStatus] = xbayFixesClock ? 1 : 0;
    r[reg::xbayVersionLo] = (uint8_t) xbayVersionLo;
    writeSerial (r, reg::xbaySerial0, xbaySerial);
}
} // namespace tavo::sim
