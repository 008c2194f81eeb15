/*
 * Decodes identity fields from the raw register image, then turns the resulting codes into text.
 * The effective model and the firmware and board numbers come first, since the feature checks,
 * serial, card version and date code all depend on them. Serials and dates travel as packed
 * integers, and separate functions unpack them for display. No state is kept, so each call
 * reflects the registers it is handed.
 */
#include "devices/protocol/DeviceIdentity.h"

#include "devices/protocol/RegisterMap.h"

namespace tavo
{
int effectiveModel (const uint8_t* r)
{
    const int model = r[REG_MODEL];
    if ((model == modelZenith16 || model == modelZenith8) && r[REG_MODEL_VARIANT] == modelZenithN)
        return modelZenithN;
    return model;
}

int firmwareMajor (const uint8_t* r) { return r[REG_FW_VERSION_LO] & 0x3F; }

// The minor has six bits: four from the high register and the top two of the low one. With low
// 0xC7 and high 0x41 the major is 7, the minor 1 * 4 + 3 = 7 and the board revision 4. At most 63,
// the minor cannot carry into the major byte of firmwareVersion.
int firmwareMinor (const uint8_t* r) { return (r[REG_FW_VERSION_HI] & 0x0F) * 4 + (r[REG_FW_VERSION_LO] >> 6); }

int firmwareVersion (const uint8_t* r) { return firmwareMajor (r) * 256 + firmwareMinor (r); }

int boardRevision (const uint8_t* r) { return r[REG_FW_VERSION_HI] >> 4; }

bool isCurrentTavo (const uint8_t* r) { return effectiveModel (r) == modelTavo && boardRevision (r) >= 4; }

bool supportsLongAddressing (const uint8_t* r) { return firmwareMajor (r) > 5 || isCurrentTavo (r); }

bool supportsExtendedMode (const uint8_t* r) { return isCurrentTavo (r) || firmwareMajor (r) > 6; }

// Packs the kind or model, six bits of s[1], s[0] and a 12-bit unit number into one word. The six
// bits are stored in two pieces, low nibble at bit 20 and upper two bits at bit 18, which
// serialDigits joins again. Top byte 0x31 with s = 0x19, 0x13, 0x34, 0x02 gives 0x31359234.
static uint32_t packSerial (int topByte, const uint8_t* s)
{
    if (s[0] == 0 || s[0] == 255)
        return noSerial;
    return (static_cast<uint32_t> (topByte & 0xFF) << 24)
         | (static_cast<uint32_t> (s[1] & 0x0F) << 20)
         | (static_cast<uint32_t> (s[1] & 0x30) << 14)
         | (static_cast<uint32_t> (s[0]) << 12)
         | ((static_cast<uint32_t> (s[3]) * 256 + s[2]) & 0xFFF);
}

uint32_t deviceSerial (const uint8_t* r) { return packSerial (effectiveModel (r), r + REG_SERIAL_0); }

int xbayKind (const uint8_t* r) { return r[REG_XBAY_KIND] == xbayMadiOther ? int (xbayMadi) : int (r[REG_XBAY_KIND]); }

uint32_t xbaySerial (const uint8_t* r) { return packSerial (xbayKind (r), r + REG_XBAY_SERIAL_0); }

uint16_t xbayVersion (const uint8_t* r)
{
    const int model = effectiveModel (r);
    const int low = (model == modelTavo || model == modelZenithN) ? r[REG_XBAY_VERSION_LO] : 0;
    return static_cast<uint16_t> (r[REG_XBAY_VERSION] * 256 + low);
}

uint8_t xbayBoard (const uint8_t* r) { return r[REG_XBAY_BOARD]; }

uint16_t firmwareDateCode (const uint8_t* r)
{
    const int major = firmwareMajor (r);
    if (isCurrentTavo (r) || major >= 7)
        return static_cast<uint16_t> (r[REG_FW_DATE_HI] * 256 + r[REG_FW_DATE_LO]);
    // Only Tavos with a board revision below 4 and a major of at most 6 get past this point, which
    // keeps the index into byMajor within its six entries.
    if (effectiveModel (r) != modelTavo)
        return 0;

    // Older Tavo firmware does not report its date.
    constexpr uint16_t byMajor[] = { 0xC101, 0xC201, 0xC20F, 0xC21B, 0xC403, 0xCB0E };
    if (major < 6)
        return byMajor[major];
    constexpr uint16_t major6ByMinor[] = { 0xC31A, 0xC409, 0xCC09 };
    const int minor = firmwareMinor (r);
    return minor < 3 ? major6ByMinor[minor] : 0;
}

juce::String serialText (uint32_t v)
{
    if (v == 0 || v == noSerial || (v & 0xFFF) == 0xFFF)
        return {};
    return serialDigits (v);
}

juce::String serialDigits (uint32_t v)
{
    char text[48];
    // The first field is hexadecimal and the rest decimal, ten characters in all: 0x31359234
    // prints as "3119250564".
    std::snprintf (text, sizeof (text), "%02lx%02ld%02ld%04ld",
                   static_cast<unsigned long> (v >> 24),
                   static_cast<long> (((v >> 18) & 3) * 16 + ((v >> 20) & 15)),
                   static_cast<long> ((v >> 12) & 63),
                   static_cast<long> (v & 0xFFF));
    return text;
}

juce::String dateCodeText (uint16_t code)
{
    const auto date = decodeDateCode (code);
    // juce::Time counts months from 0, hence the subtraction. Building the date in local time, as
    // formatted() reads it, keeps the day from shifting with the time zone. Code 0x9339 gives "Mar
    // 25 2025".
    return juce::Time (date.year, date.month - 1, date.day, 0, 0, 0, 0, true).formatted ("%b %d %Y");
}

namespace
{
    struct NamedCode
    {
        int code;
        const char* name;
    };

    // Compares the whole code, so a combined code such as 9748 (38 * 256 + 20) needs its own entry
    // and does not fall back to 38 or 20. The result is never null.
    template <size_t N>
    const char* lookUp (const NamedCode (&table)[N], int code)
    {
        for (const auto& entry : table)
            if (entry.code == code)
                return entry.name;
        return "Unknown!";
    }

    constexpr NamedCode modelNames[] = {
        { 19, "XC-MADI" }, { 20, "XC-TB" }, { 21, "XC-DANTE" }, { 22, "XC-TB3" }, { 24, "XC-HD" },
        { 25, "XC-FW" }, { 38, "Zenith 16" }, { 9748, "Zenith 16" }, { 39, "Zenith 8" },
        { 10004, "Zenith 8" }, { 49, "Tavo" }, { 50, "XC-USB" }, { 96, "Zenith(n)" },
        { 97, "Vark Cairn" }, { 12564, "Tavo-TB" }, { 12566, "Tavo-TB3" }, { 24596, "Zenith(n)-TB" },
        { 24598, "Zenith(n)-TB3" },
    };

    // Kept apart from modelNames because the same code can read differently: 24596 is "Zenith(n)"
    // here but "Zenith(n)-TB" there.
    constexpr NamedCode pcieCardNames[] = {
        { 20, "Vark XC-TB" }, { 22, "Vark XC-TB3" }, { 32, "Kestrel-A" }, { 33, "Kestrel-B" },
        { 34, "Kestrel-C" }, { 35, "Vark R22" }, { 36, "Vark D16" }, { 37, "Vark D16-SRC" },
        { 40, "Vark D16e" }, { 41, "Vark D16e-SRC" }, { 48, "Vark D16e-50" }, { 51, "Vark Q44" },
        { 52, "Vark Q22" }, { 97, "Vark Cairn" }, { 9748, "Zenith 16" }, { 10004, "Zenith 8" },
        { 12564, "Tavo-TB" }, { 12566, "Tavo-TB3" }, { 24596, "Zenith(n)" }, { 24598, "Zenith(n)-TB3" },
    };
} // namespace

const char* modelName (int code) { return lookUp (modelNames, code); }

const char* pcieCardName (int code) { return lookUp (pcieCardNames, code); }
} // namespace tavo
