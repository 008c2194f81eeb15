/*
 * Turns raw numbers reported by the driver into display text: card kinds into names, and packed
 * serial and date words into strings. The functions keep no state and do not depend on each other.
 */
#include "devices/links/pcie/CardNames.h"

#include <cstdio>

// Returns string literals, so the pointer is never null and must not be freed.
const char* GetCardName (uint16_t kind)
{
    switch (kind)
    {
        case 20: return "Vark XC-TB";
        case 22: return "Vark XC-TB3";
        case 32: return "Kestrel-A";
        case 33: return "Kestrel-B";
        case 34: return "Kestrel-C";
        case 35: return "Vark R22";
        case 36: return "Vark D16";
        case 37: return "Vark D16-SRC";
        case 40: return "Vark D16e";
        case 41: return "Vark D16e-SRC";
        case 48: return "Vark D16e-50";
        case 51: return "Vark Q44";
        case 52: return "Vark Q22";
        case 97: return "Vark Cairn";
        case 9748: return "Zenith 16";
        case 10004: return "Zenith 8";
        case 12564: return "Tavo-TB";
        case 12566: return "Tavo-TB3";
        case 24596: return "Zenith(n)";
        case 24598: return "Zenith(n)-TB3";
        default: return "Unknown!";
    }
}

bool IsSerialValid (uint32_t serial)
{
    return serial != 0 && serial != 0xFFFFFFFFu && (serial & 0xFFF) != 0xFFF;
}

// Bits 18-19 are the high part of the second field and bits 20-23 its low part. 0x0A163045 splits
// into 0a, 1 * 16 + 1 = 17, 35 and 69, giving "0a17350069". Each field fits its width, so the text
// always has ten characters.
juce::String FormatSerial (uint32_t v)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%02lx%02ld%02ld%04ld", (unsigned long) (v >> 24),
                   (long) (((v >> 18) & 3) * 16 + ((v >> 20) & 15)), (long) ((v >> 12) & 63), (long) (v & 0xFFF));
    return text;
}

juce::String FormatDateCode (uint16_t code)
{
    const int day = code & 0x1F;
    const int month = (code >> 8) & 0x0F;
    // The year offset is split: bits 5-7 count sixteens and bits 12-15 units, so 1 and 7 make 16 +
    // 7 = 23.
    const int year = 2000 + ((code >> 5) & 7) * 16 + ((code >> 12) & 0x0F);
    // juce::Time counts months from 0, hence the subtraction.
    return juce::Time (year, month - 1, day, 0, 0, 0, 0, true).formatted ("%b %d %Y");
}
