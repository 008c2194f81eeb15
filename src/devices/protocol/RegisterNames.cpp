/*
 * Turns the map's registerTable into a run-time table of named ranges, each paired with a rule for
 * its encoding and write access, and converts register bytes to text and back. The table is built
 * on first use and then only read, so the pointers that lookups hand out stay valid. Lookups by
 * name and by address number a name's values across its ranges in table order, and so agree on
 * every index. Decoding fetches the raw value from the image and then switches on the encoding;
 * parsing goes from text to one byte, by way of tenths of a dB for levels.
 */
#include "devices/protocol/RegisterNames.h"

#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/DeviceIdentity.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/NameMatching.h"
#include "devices/protocol/RegisterAddresses.h"
#include "devices/protocol/TrimCodes.h"
#include "files/StrictNumbers.h"

#include <cmath>

namespace tavo
{
namespace
{
    // What the map's table does not carry itself: buildTable joins one of these to each range.
    struct Rule
    {
        RegisterEncoding encoding;
        int valueSize;
        bool hostWritable;
    };

    /** How the range starting at first reads and who writes it; keyed by address so that the
        rule follows the register whatever it is called. */
    Rule ruleFor (uint16_t first)
    {
        using E = RegisterEncoding;
        // The key is the first address of a range, so an address further inside a range would fall
        // to the default. A name with several ranges needs a case for each start, or its later
        // ranges read as raw bytes.
        switch (first)
        {
            case REG_MODEL:
                return { E::modelCode, 1, false };
            case REG_TRIM:
                return { E::trim, 1, true };
            case REG_CLOCK:
                return { E::clock, 1, true };
            case REG_STATUS_5:
                return { E::bits, 1, false };
            case REG_XBAY_KIND:
                return { E::xbayKind, 1, false };
            case REG_RTA_SOURCE:
                return { E::raw, 1, true };
            case REG_HOST_MODE:
                return { E::hostMode, 1, true };
            case REG_MONITOR_LEVEL:
            case REG_PHONES_LEVEL:
                return { E::analogLevel, 1, true };
            case REG_DIGITAL_IO:
                return { E::digitalIo, 1, true };
            case REG_ADAPTER_FLAGS:
                return { E::adapterFlags, 1, false };
            case REG_ROUTING_FLAGS:
                return { E::bits, 1, false };
            // A size of 2 makes valuesOfName and valueAt step through the range in words and
            // rawValue join two bytes. These word ranges are all closed to the host, so a write is
            // a single byte.
            case REG_RATE_CODES:
                return { E::rateCodes, 2, false };
            case REG_METERS:
                return { E::meterWord, 2, false };
            case REG_MIX_MUTE:
            case REG_MIX_BITS_B:
            case REG_OUT_MUTE:
            case REG_OUT_MUTE_HI:
            case REG_OUTPUT_GROUPS:
            case REG_OUT_DIM_HI:
            case REG_OUT_BITS:
            case REG_OUT_DIM:
                return { E::bits, 1, true };
            case REG_OUT_VOLUME:
            case 548:
            case 556:
            case REG_MIX_VOLUME:
                return { E::volumeCode, 1, true };
            case REG_FILTERS:
                return { E::filters, 1, true };
            case REG_RTA_BANDS:
            case rtaRightBandsStart:
                return { E::word16, 2, false };
            default:
                // A range added to the map without a case here also lands on this line: it shows
                // as plain bytes and refuses writes until a rule is given.
                return { E::raw, 1, false }; // identity bytes: the device's own
        }
    }

    // Keeps the order of registerTable, which sets the index order of names with several ranges.
    std::vector<NamedRegister> buildTable()
    {
        std::vector<NamedRegister> table;
        for (const auto& info : registerTable)
        {
            const auto rule = ruleFor (info.first);
            table.push_back ({ info.name, info.first, info.last, rule.valueSize, rule.encoding, rule.hostWritable });
        }
        return table;
    }

    // Brings typed names to the table's spelling: " out_volume" becomes "REG_OUT_VOLUME", while
    // "reg_clock" only changes case.
    juce::String canonical (const juce::String& name)
    {
        auto n = name.trim().toUpperCase();
        return n.startsWith ("REG_") ? n : "REG_" + n;
    }

    // Only the digits are put in upper case, so 10 gives "0x0A".
    juce::String hexByte (int v) { return "0x" + juce::String::toHexString (v).paddedLeft ('0', 2).toUpperCase(); }

    // Goes from bit 7 down to bit 0 and keeps leading zeros, so 5 gives "0b00000101".
    // parseRegisterValue accepts this form.
    juce::String binaryByte (int v)
    {
        juce::String s ("0b");
        for (int bit = 7; bit >= 0; --bit)
            s << ((v >> bit) & 1);
        return s;
    }

    juce::String hostModeText (int v)
    {
        // The digits are part of the texts, so they have to change along with the constants.
        switch (v)
        {
            case hostModeDetached:
                return "0 (detached)";
            case hostModeAttached:
                return "1 (attached)";
            case hostModeSecondView:
                return "6 (meters)";
            case hostModeFirstView:
                return "10 (meters and analyser)";
            default:
                return juce::String (v);
        }
    }

    // The byte holds three things: the clock code, the rate index and, in bit 3, SynchroLock. A
    // code or rate index that has no known meaning is shown as its number, so that the reader
    // still sees what the device reported.
    juce::String clockText (uint8_t v)
    {
        const auto index = clockIndexForCode (clockCodeOf (v));
        const juce::String source = index == noClockIndex ? "no source (code " + juce::String (clockCodeOf (v)) + ")" : clockSourceName (index);
        const auto hz = sampleRateForIndex (rateIndexOf (v));
        const juce::String rate = hz == 0 ? "rate index " + juce::String (rateIndexOf (v)) : juce::String (hz) + " Hz";
        return source + ", " + rate + ", SynchroLock " + ((v & 8) != 0 ? "on" : "off");
    }

    juce::String digitalIoText (uint8_t v)
    {
        // Bits 0 and 1 select the source, bit 2 is SRC, bit 3 the optical output mode. 0x0D is
        // 1101 in binary: source 1, SRC on, ADAT. Source 3 has no entry in the names and gets its
        // own text, as digitalInName would return an empty one.
        const int source = v & 3;
        return juce::String (source < 3 ? digitalInName (source) : "digital in 3") + ", SRC " + ((v & 4) != 0 ? "on" : "off") + ", optical out " + ((v & 8) != 0 ? "ADAT" : "SPDIF");
    }

    juce::String adapterFlagsText (uint8_t v)
    {
        // Bit 0 wins over bit 1: "out of range" appears only while the clock is not locked. Bits 2
        // to 5 hold the locking step and bit 7 ADAT in, so 0x8E reads "out of range, locking step
        // 3, ADAT in".
        juce::String s = (v & 1) != 0 ? "locked" : ((v & 2) != 0 ? "out of range" : "not locked");
        if (const int progress = (v >> 2) & 15; progress != 0)
            s << ", locking step " << progress;
        if ((v & 0x80) != 0)
            s << ", ADAT in";
        return s;
    }

    juce::String rateCodesText (uint16_t w)
    {
        // The order is that of the indices measuredRateHz takes. It differs from the order of
        // clockNames, so the two lists cannot be shared.
        const char* inputs[] = { "current", "Word Clock", "Digital In", "XBay", "ADAT In" };
        juce::StringArray parts;
        for (int i = 0; i < 5; ++i)
        {
            const auto hz = measuredRateHz (w, i);
            parts.add (juce::String (inputs[i]) + " " + (hz == 0 ? juce::String ("none") : juce::String (hz)));
        }
        return parts.joinIntoString (", ");
    }
} // namespace

const std::vector<NamedRegister>& namedRegisters()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const std::vector<NamedRegister> table = buildTable();
    return table;
}

const NamedRegister* registerAt (int address)
{
    // The loop variable must be a reference: the address returned is that of the table's own
    // entry, which outlives the call.
    for (const auto& r : namedRegisters())
        if (address >= r.first && address <= r.last)
            return &r;
    return nullptr;
}

juce::String RegisterValueRef::label() const
{
    if (reg == nullptr)
        return juce::String (address);
    // The index is shown only where the bare name would be ambiguous. The result can be given back
    // to selectRegisters as a target.
    return valueCountOfName (reg->name) > 1 ? reg->name + "+" + juce::String (index) : reg->name;
}

std::vector<RegisterValueRef> valuesOfName (const juce::String& name)
{
    const auto wanted = canonical (name);
    std::vector<RegisterValueRef> values;
    for (const auto& r : namedRegisters())
        if (r.name == wanted)
            for (int a = r.first; a + r.valueSize - 1 <= r.last; a += r.valueSize)
                values.push_back ({ &r, (uint16_t) a, (int) values.size() });
    return values;
}

// Counts values, not registers, over all ranges of the name. Unlike valuesOfName it compares the
// name as given, so it needs the table's full spelling.
int valueCountOfName (const juce::String& name)
{
    int count = 0;
    for (const auto& r : namedRegisters())
        if (r.name == name)
            count += r.registerCount() / r.valueSize;
    return count;
}

RegisterValueRef valueAt (int address)
{
    const auto* r = registerAt (address);
    if (r == nullptr)
        return { nullptr, (uint16_t) address, 0 };

    // Adds up the values in earlier ranges of the same name. If 32 values come before this range,
    // its second value gets index 33.
    int index = 0;
    for (const auto& other : namedRegisters())
    {
        if (&other == r)
            break;
        if (other.name == r->name)
            index += other.registerCount() / other.valueSize;
    }
    // Integer division moves an address inside a word back to the word's start: three bytes into a
    // range of 2-byte values gives offset 1 and the address first + 2.
    const int offset = (address - r->first) / r->valueSize;
    return { r, (uint16_t) (r->first + offset * r->valueSize), index + offset };
}

juce::String closestRegisterName (const juce::String& name)
{
    const auto wanted = canonical (name);
    juce::String best;
    int bestDistance = 1 << 30;
    for (const auto& r : namedRegisters())
    {
        const int d = editDistance (wanted, r.name);
        // The strict comparison keeps the earlier table entry when two names are equally close.
        if (d < bestDistance)
        {
            bestDistance = d;
            best = r.name;
        }
    }
    return closeEnough (bestDistance, wanted) ? best : juce::String();
}

int rawValue (const RegisterValueRef& ref, const uint8_t* image)
{
    const int a = ref.address;
    // The second byte must lie inside the image as well. Addresses outside the image read as 0.
    if (ref.reg != nullptr && ref.reg->valueSize == 2 && a + 1 < registerSpaceSize)
        return word16 (image[a], image[a + 1]);
    return a >= 0 && a < registerSpaceSize ? image[a] : 0;
}

std::optional<int> levelTenthsOf (const RegisterValueRef& ref, const uint8_t* image)
{
    if (ref.reg == nullptr)
        return {};
    const auto v = (uint8_t) rawValue (ref, image);
    if (ref.reg->encoding == RegisterEncoding::analogLevel)
        return analogLevelTenths (v);
    if (ref.reg->encoding == RegisterEncoding::volumeCode)
        return volumeCodeTenths (v);
    return {};
}

juce::String describeValue (const RegisterValueRef& ref, const uint8_t* image)
{
    const int v = rawValue (ref, image);
    if (ref.reg == nullptr)
        return hexByte (v);

    using E = RegisterEncoding;
    switch (ref.reg->encoding)
    {
        case E::raw:
            return juce::String (v);
        case E::bits:
            return binaryByte (v);
        case E::modelCode:
            // The name comes from the whole image, not from this byte alone, so the image must be
            // filled beyond the register shown.
            return juce::String (v) + " (" + modelName (effectiveModel (image)) + ")";
        case E::clock:
            return clockText ((uint8_t) v);
        case E::trim:
            return juce::String ("line in ") + trimName (lineInTrimIndex ((uint8_t) v)) + ", line out " + trimName (lineOutTrimIndex ((uint8_t) v));
        case E::xbayKind:
            return v == 0 ? juce::String ("0 (empty)") : juce::String (v) + " (" + modelName (xbayKind (image)) + ")";
        case E::hostMode:
            return hostModeText (v);
        case E::analogLevel:
        case E::volumeCode:
            // The optional can be read unchecked because levelTenthsOf has a branch for both of
            // these encodings.
            return tenthsText (*levelTenthsOf (ref, image));
        case E::digitalIo:
            return digitalIoText ((uint8_t) v);
        case E::adapterFlags:
            return adapterFlagsText ((uint8_t) v);
        case E::rateCodes:
            return rateCodesText ((uint16_t) v);
        case E::meterWord:
        {
            // The word is little-endian, so the low half is the byte at the lower address. The
            // high half also carries the clip flag. Level 0 is handled apart because its logarithm
            // is minus infinity; half of full scale gives "-6.0 dBFS".
            const auto level = meterLevel ((uint8_t) (v & 0xFF), (uint8_t) (v >> 8));
            juce::String s = level == 0 ? juce::String ("-inf dBFS") : juce::String (20.0 * std::log10 ((double) level / meterFullScale), 1) + " dBFS";
            return meterClipped ((uint8_t) (v >> 8)) ? s + ", clip" : s;
        }
        case E::word16:
            return juce::String (v);
        case E::filters:
            // Two 3-bit fields: 0x1A is 011010 in binary, which is ADC filter 2 and DAC filter 3.
            return "ADC filter " + juce::String (v & 7) + ", DAC filter " + juce::String ((v >> 3) & 7);
    }
    return juce::String (v);
}

std::optional<int> parseTenthsOfDb (const juce::String& text)
{
    auto t = text.trim().toLowerCase();
    if (t == "off" || t == "-inf")
        return levelOffTenths;
    if (t.endsWith ("db"))
        t = t.dropLastCharacters (2).trim();
    const auto db = parseDecimal (t);
    // The limit keeps the rounded tenths well within an int. Halves round away from zero, so
    // "-6.25" gives -63.
    if (! db || std::abs (*db) > 1000.0)
        return {};
    return (int) std::lround (*db * 10.0);
}

std::optional<uint8_t> parseRegisterValue (RegisterEncoding encoding, const juce::String& text, bool raw)
{
    // With raw set, even a level register takes its plain code as a number.
    if (! raw && (encoding == RegisterEncoding::analogLevel || encoding == RegisterEncoding::volumeCode))
    {
        const auto tenths = parseTenthsOfDb (text);
        if (! tenths)
            return {};
        return encoding == RegisterEncoding::analogLevel ? analogLevelCode (*tenths) : mixGainCode (*tenths);
    }

    const auto t = text.trim().toLowerCase();
    // Stays -1 when no form matches, which the range check below turns into no result. Signs are
    // not accepted in any form.
    int value = -1;
    if (t.startsWith ("0x") && t.length() > 2 && t.substring (2).containsOnly ("0123456789abcdef"))
        value = t.substring (2).getHexValue32();
    else if (t.startsWith ("0b") && t.length() > 2 && t.length() <= 10 && t.substring (2).containsOnly ("01"))
    {
        value = 0;
        for (auto c : t.substring (2))
            value = value * 2 + (c == '1' ? 1 : 0);
    }
    else if (t.isNotEmpty() && t.length() <= 3 && t.containsOnly ("0123456789"))
        value = t.getIntValue();

    // The hex branch takes any number of digits, so its length is checked here. Without that, a
    // long number cut to 32 bits could pass as a byte.
    if (value < 0 || value > 255 || (t.startsWith ("0x") && t.length() > 4))
        return {};
    return (uint8_t) value;
}

juce::String tenthsText (int tenths)
{
    if (tenths <= levelOffTenths)
        return "off";
    // Only positive values need a sign added: 30 gives "+3.0 dB", 0 gives "0.0 dB" and -60 gives
    // "-6.0 dB".
    return (tenths > 0 ? "+" : "") + juce::String (tenths / 10.0, 1) + " dB";
}

namespace
{
    // The position in each list is the index that callers pass, so entries must not be reordered.
    constexpr const char* clockNames[numClockSources] = { "Internal", "Word Clock", "Digital In", "ADAT In", "XBay" };
    constexpr const char* trimNames[numTrims] = { "+24dBu", "+22dBu", "+20dBu", "+18dBu", "+6dBV", "+4dBV", "+2dBV", "+0dBV" };
    constexpr const char* digitalInNames[3] = { "AES", "SPDIF Coax", "SPDIF Opt" };

} // namespace

int clockSourceIndexOf (const juce::String& name)
{
    for (int i = 0; i < numClockSources; ++i)
        if (squeezedName (name) == squeezedName (clockNames[i]))
            return i;
    return -1;
}

// These three give an empty string for an index out of range, never nullptr, so a juce::String can
// be built from the result directly.
const char* clockSourceName (int index) { return juce::isPositiveAndBelow (index, numClockSources) ? clockNames[index] : ""; }
const char* trimName (int index) { return juce::isPositiveAndBelow (index, numTrims) ? trimNames[index] : ""; }
const char* digitalInName (int index) { return juce::isPositiveAndBelow (index, 3) ? digitalInNames[index] : ""; }
} // namespace tavo
