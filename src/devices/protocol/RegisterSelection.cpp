/*
 * Turns the arguments of register commands into lists of values, checks writes before they are
 * sent, formats values as JSON and text, and splits reads into messages. A target is tried as an
 * address first and as a name after that, and failures come back as text in the result. The write
 * check builds on the same selection and stops at the first problem. Nothing here keeps state or
 * talks to a device; callers pass in the register image.
 */
#include "devices/protocol/RegisterSelection.h"

#include <algorithm>
#include <set>

namespace tavo
{
namespace
{
    // The length limits, four digits in either form, rule out overflow before the range check. No
    // result means that the target is then tried as a name, so 9000 ends up reported as an unknown
    // register.
    std::optional<int> addressOf (const juce::String& text)
    {
        const auto t = text.trim().toLowerCase();
        int value = -1;
        if (t.startsWith ("0x") && t.length() > 2 && t.length() <= 6 && t.substring (2).containsOnly ("0123456789abcdef"))
            value = t.substring (2).getHexValue32();
        else if (t.isNotEmpty() && t.length() <= 4 && t.containsOnly ("0123456789"))
            value = t.getIntValue();
        if (value < 0 || value >= registerSpaceSize)
            return {};
        return value;
    }

    // Takes digits only, without spaces or a sign, and refuses 0.
    std::optional<int> countOf (const juce::String& text)
    {
        if (text.isEmpty() || text.length() > 4 || ! text.containsOnly ("0123456789") || text.getIntValue() < 1)
            return {};
        return text.getIntValue();
    }
} // namespace

RegisterSelection selectRegisters (const juce::String& target, const juce::String& countText, bool singleValue)
{
    RegisterSelection s;
    // Left empty when no count is given, because the default depends on the target: one value for
    // an address or NAME+I, all of them for a bare name.
    std::optional<int> count;
    if (countText.isNotEmpty())
    {
        count = countOf (countText);
        if (! count)
        {
            s.error = "COUNT must be a number from 1 to 8192, not \"" + countText + "\"";
            return s;
        }
    }

    if (const auto address = addressOf (target))
    {
        int a = *address;
        // The count is in values, not registers, so two words cover four addresses. Reaching the
        // end of the register space ends the selection early without an error.
        for (int i = 0; i < count.value_or (1) && a < registerSpaceSize; ++i)
        {
            auto ref = valueAt (a);
            // valueAt answers with the start of the word, which is not the address asked for.
            // Replacing it with a nameless byte also moves on by one, so the next value starts on
            // a word again.
            if (ref.reg != nullptr && ref.address != a)
                ref = { nullptr, (uint16_t) a, 0 }; // the second byte of a word: shown as a byte
            s.values.push_back (ref);
            a = ref.address + (ref.reg != nullptr ? ref.reg->valueSize : 1);
        }
        return s;
    }

    const auto name = target.upToFirstOccurrenceOf ("+", false, false);
    const auto all = valuesOfName (name);
    if (all.empty())
    {
        const auto guess = closestRegisterName (name);
        s.error = "unknown register \"" + name + "\"" + (guess.isEmpty() ? juce::String() : "; did you mean \"" + guess + "\"?");
        s.unknownName = true;
        return s;
    }

    int first = 0;
    int n = count.value_or ((int) all.size());
    if (target.containsChar ('+'))
    {
        const auto indexText = target.fromFirstOccurrenceOf ("+", false, false);
        // The list is not empty at this point, so front() and the highest index in the message are
        // valid.
        if (indexText.isEmpty() || ! indexText.containsOnly ("0123456789") || indexText.getIntValue() >= (int) all.size())
        {
            s.error = all.front().reg->name + " has values +0 to +" + juce::String ((int) all.size() - 1);
            return s;
        }
        first = indexText.getIntValue();
        n = count.value_or (1);
    }
    // A name with just one value passes, since it is clear without an index.
    if (singleValue && ! target.containsChar ('+') && all.size() > 1)
    {
        s.error = all.front().reg->name + " has " + juce::String ((int) all.size()) + " values; name one as " + all.front().reg->name + "+I or by address";
        return s;
    }
    // A count past the last value is cut short: with 36 values, +34 and a count of 5 picks 34 and
    // 35.
    for (int i = first; i < (int) all.size() && i < first + n; ++i)
        s.values.push_back (all[(size_t) i]);
    return s;
}

std::vector<RegisterValueRef> everyNamedValue()
{
    std::vector<RegisterValueRef> values;
    juce::StringArray seen;
    for (const auto& r : namedRegisters())
    {
        // valuesOfName already gathers all ranges of a name, so handling a later range again would
        // list its values twice.
        if (seen.contains (r.name))
            continue;
        seen.add (r.name);
        for (const auto& ref : valuesOfName (r.name))
            values.push_back (ref);
    }
    // Values are grouped by name up to here; a name whose ranges lie apart would otherwise break
    // the address order.
    std::sort (values.begin(), values.end(), [] (const auto& a, const auto& b)
               { return a.address < b.address; });
    return values;
}

std::vector<std::pair<int, int>> dumpBlocks()
{
    // What the device holds besides the meters, which it streams (one block is awaited instead).
    return { { 1, 127 }, { 256, 575 }, { 640, 759 }, { 1024, 2047 }, { REG_METERS, 255 } };
}

// The list must not be empty. It looks at the last element, not the highest address, so the values
// need to be in ascending order. A word at 300 gives 301.
int lastAddressOf (const std::vector<RegisterValueRef>& values)
{
    const auto& last = values.back();
    return last.address + (last.reg != nullptr ? last.reg->valueSize : 1) - 1;
}

int highestReachable (bool longAddressing) { return longAddressing ? registerSpaceSize - 1 : 511; }

juce::String unreachableMessage() { return "registers above 511 are out of reach of this converter's firmware"; }

RegisterWrite checkRegisterWrite (const juce::String& target, const juce::String& valueText, bool raw, bool longAddressing)
{
    RegisterWrite w;
    const auto s = selectRegisters (target, {}, true);
    if (s.error.isNotEmpty())
    {
        w.problem = s.unknownName ? RegisterWrite::Problem::unknownName : RegisterWrite::Problem::usage;
        w.error = s.error;
        return w;
    }
    // Without an error, single-value mode leaves exactly one value, so front() is valid.
    w.ref = s.values.front();
    if (w.ref.reg != nullptr && ! w.ref.reg->hostWritable)
    {
        w.problem = RegisterWrite::Problem::refused;
        w.error = w.ref.label() + " is the converter's own register and cannot be written";
        return w;
    }
    if (w.ref.address > highestReachable (longAddressing))
    {
        w.problem = RegisterWrite::Problem::unreachable;
        w.error = unreachableMessage();
        return w;
    }

    // A register without a name has no level encoding and takes a plain byte.
    const auto encoding = w.ref.reg != nullptr ? w.ref.reg->encoding : RegisterEncoding::raw;
    const auto value = parseRegisterValue (encoding, valueText, raw);
    if (! value)
    {
        // The same test parseRegisterValue uses to choose between dB and byte, so the hint names
        // the form that was expected.
        const bool level = ! raw && (encoding == RegisterEncoding::analogLevel || encoding == RegisterEncoding::volumeCode);
        w.problem = RegisterWrite::Problem::usage;
        w.error = "\"" + valueText + "\" is not a value for " + w.ref.label() + ": give " + (level ? "a level in dB (-6, -6.5dB, off)" : "a byte (0..255, 0x.., 0b..)");
        return w;
    }
    w.value = *value;
    return w;
}

juce::String notTakenMessage (int address, uint8_t wanted, uint8_t found)
{
    return "the converter did not take register " + juce::String (address) + " = " + juce::String (wanted) + " (it reads " + juce::String (found) + ")";
}

juce::var registerValueJson (const RegisterValueRef& ref, const uint8_t* image)
{
    // The returned var takes a counted reference to the object and frees it with the last copy.
    auto* o = new juce::DynamicObject();
    o->setProperty ("name", ref.reg != nullptr ? juce::var (ref.label()) : juce::var());
    o->setProperty ("address", (int) ref.address);
    o->setProperty ("raw", rawValue (ref, image));
    o->setProperty ("value", describeValue (ref, image));
    if (const auto tenths = levelTenthsOf (ref, image))
        o->setProperty ("db", *tenths <= -960 ? juce::var() : juce::var (*tenths / 10.0));
    return juce::var (o);
}

juce::String registerValueLine (const juce::var& json, bool raw)
{
    const auto address = json["address"].toString();
    const auto name = json["name"];
    // A null name marks a register the map does not name; its address then stands alone.
    const auto head = name.isString() ? name.toString() + " (" + address + ")" : address;
    return head + " = " + (raw ? json["raw"].toString() : json["value"].toString()) + "\n";
}

std::vector<std::pair<int, int>> readRangesFor (const std::vector<int>& addresses)
{
    std::vector<std::pair<int, int>> ranges;
    // The set sorts the addresses and drops duplicates, which the gap test below relies on.
    const std::set<int> sorted (addresses.begin(), addresses.end());
    for (auto it = sorted.begin(); it != sorted.end();)
    {
        const int first = *it;
        int last = first;
        // The gap is measured from the previous address, the span from the first. 5, 40, 100 and
        // 200 give 5..100 and 200..200. The first address always passes both tests, so the outer
        // loop moves on each time.
        for (; it != sorted.end() && *it - last < 64 && *it - first < 1024; ++it)
            last = *it;
        ranges.push_back ({ first, last });
    }
    return ranges;
}

std::vector<std::pair<int, int>> readPieces (int first, int last, bool longAddressing)
{
    std::vector<std::pair<int, int>> pieces;
    for (int from = first; from <= last;)
    {
        // Short messages carry at most 256 registers and start below 512; long ones go further.
        const bool longForm = from > 255 && longAddressing;
        // The form is chosen anew for each piece from its start. With long addressing, 0..1500
        // becomes 0..127, 128..255, 256..1279 and 1280..1500. If first is above last, there are no
        // pieces.
        const int to = std::min (last, from + (longForm ? 1023 : 127));
        pieces.push_back ({ from, to });
        from = to + 1;
    }
    return pieces;
}
} // namespace tavo
