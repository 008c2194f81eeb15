// get, set and dump: registers by the register map's names or by number.
#include "cli/Commands.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterNames.h"

namespace tavo::cli
{
namespace
{
    /** The highest address a device reaches: short messages end at 511. */
    int reachOf (CMidiDevice& device) { return device.GetLongAddressing() ? registerSpaceSize - 1 : 511; }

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

    std::optional<int> countOf (const juce::String& text)
    {
        if (text.isEmpty() || text.length() > 4 || ! text.containsOnly ("0123456789") || text.getIntValue() < 1)
            return {};
        return text.getIntValue();
    }

    /** The values a NAME, NAME+I or ADDRESS argument picks, with COUNT values from there
        (all the values of a bare name when there is no count). */
    struct Selection
    {
        std::vector<RegisterValueRef> values;
        juce::String error; // a usage error
    };

    Selection select (const juce::String& target, const juce::String& countText, bool singleValue)
    {
        Selection s;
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
            for (int i = 0; i < count.value_or (1) && a < registerSpaceSize; ++i)
            {
                auto ref = valueAt (a);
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
            return s;
        }

        int first = 0;
        int n = count.value_or ((int) all.size());
        if (target.containsChar ('+'))
        {
            const auto indexText = target.fromFirstOccurrenceOf ("+", false, false);
            if (indexText.isEmpty() || ! indexText.containsOnly ("0123456789") || indexText.getIntValue() >= (int) all.size())
            {
                s.error = all.front().reg->name + " has values +0 to +" + juce::String ((int) all.size() - 1);
                return s;
            }
            first = indexText.getIntValue();
            n = count.value_or (1);
        }
        if (singleValue && target.containsChar ('+') == false && all.size() > 1)
        {
            s.error = all.front().reg->name + " has " + juce::String ((int) all.size()) + " values; name one as " + all.front().reg->name + "+I or by address";
            return s;
        }
        for (int i = first; i < (int) all.size() && i < first + n; ++i)
            s.values.push_back (all[(size_t) i]);
        return s;
    }

    juce::var valueJson (const RegisterValueRef& ref, const uint8_t* image)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("name", ref.reg != nullptr ? juce::var (ref.label()) : juce::var());
        o->setProperty ("address", (int) ref.address);
        o->setProperty ("raw", rawValue (ref, image));
        o->setProperty ("value", describeValue (ref, image));
        if (const auto tenths = levelTenthsOf (ref, image))
            o->setProperty ("db", *tenths <= -960 ? juce::var() : juce::var (*tenths / 10.0));
        return juce::var (o);
    }

    juce::String valueLine (const RegisterValueRef& ref, const uint8_t* image, bool raw)
    {
        const juce::String head = ref.reg != nullptr ? ref.label() + " (" + juce::String (ref.address) + ")" : juce::String (ref.address);
        return head + " = " + (raw ? juce::String (rawValue (ref, image)) : describeValue (ref, image)) + "\n";
    }

    int printValues (CommandContext& c, const std::vector<RegisterValueRef>& values)
    {
        juce::Array<juce::var> list;
        juce::String text;
        for (const auto& ref : values)
        {
            list.add (valueJson (ref, c.device->GetImage()));
            text << valueLine (ref, c.device->GetImage(), c.inv.raw);
        }
        c.print (juce::var (list), text);
        return exitDone;
    }

    int lastAddressOf (const std::vector<RegisterValueRef>& values)
    {
        const auto& last = values.back();
        return last.address + (last.reg != nullptr ? last.reg->valueSize : 1) - 1;
    }
} // namespace

int runGet (CommandContext& c)
{
    if (c.inv.arguments.isEmpty() || c.inv.arguments.size() > 2)
        return c.fail (exitUsage, "usage: tavoctl get NAME|ADDRESS [COUNT]");

    const auto s = select (c.inv.arguments[0], c.inv.arguments[1], false);
    if (s.error.isNotEmpty())
        return c.fail (exitUsage, s.error);

    const int first = s.values.front().address, last = lastAddressOf (s.values);
    if (const auto result = c.session->read (first, last); result != Session::Wait::done)
        return c.waitFailed (result);
    return printValues (c, s.values);
}

int runSet (CommandContext& c)
{
    if (c.inv.arguments.size() != 2)
        return c.fail (exitUsage, "usage: tavoctl set NAME|ADDRESS VALUE");

    const auto s = select (c.inv.arguments[0], {}, true);
    if (s.error.isNotEmpty())
        return c.fail (exitUsage, s.error);

    const auto& ref = s.values.front();
    if (ref.reg != nullptr && ! ref.reg->hostWritable)
        return c.fail (exitRefused, ref.label() + " is the converter's own register and cannot be written");
    if (ref.address > reachOf (*c.device))
        return c.waitFailed (Session::Wait::unreachable);

    const auto encoding = ref.reg != nullptr ? ref.reg->encoding : RegisterEncoding::raw;
    const auto value = parseRegisterValue (encoding, c.inv.arguments[1], c.inv.raw);
    if (! value)
    {
        const bool level = ! c.inv.raw && (encoding == RegisterEncoding::analogLevel || encoding == RegisterEncoding::volumeCode);
        return c.fail (exitUsage, "\"" + c.inv.arguments[1] + "\" is not a value for " + ref.label() + ": give " + (level ? "a level in dB (-6, -6.5dB, off)" : "a byte (0..255, 0x.., 0b..)"));
    }

    if (! c.device->SetRegister (ref.address, *value))
        return c.fail (exitNoDevice, "could not send to the converter");
    int code = exitDone;
    if (! c.confirm ({ ref.address }, code))
        return code;
    return printValues (c, s.values);
}

int runDump (CommandContext& c)
{
    if (! c.inv.arguments.isEmpty())
        return c.fail (exitUsage, "usage: tavoctl dump");

    struct Block
    {
        int first, last;
    };
    // What the device holds besides the meters, which it streams (one block is awaited instead).
    const Block blocks[] = { { 1, 127 }, { 256, 575 }, { 640, 759 }, { 1024, 2047 } };
    for (auto b : blocks)
    {
        if (b.last > reachOf (*c.device))
            continue;
        if (const auto result = c.session->read (b.first, b.last); result != Session::Wait::done)
            return c.waitFailed (result);
    }
    if (const auto result = c.session->read (REG_METERS, 255); result != Session::Wait::done)
        return c.waitFailed (result);

    std::vector<RegisterValueRef> values;
    juce::StringArray seen;
    for (const auto& r : namedRegisters())
    {
        if (seen.contains (r.name))
            continue;
        seen.add (r.name);
        for (const auto& ref : valuesOfName (r.name))
            values.push_back (ref);
    }
    std::sort (values.begin(), values.end(), [] (const auto& a, const auto& b)
               { return a.address < b.address; });
    return printValues (c, values);
}
} // namespace tavo::cli
