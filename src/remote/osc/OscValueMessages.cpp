/*
 * Translates between OSC arguments and the control service's form of a value, in both directions.
 * setTextFor looks the named value up, checks the single argument against the value's kind and
 * returns either a text or the reason for refusing; reportOf turns the service's numbers back into
 * messages. Nothing is kept between calls, so when only one half of a mix value is set, the caller
 * passes the current halves in as MixNow.
 */
#include "remote/osc/OscValueMessages.h"

#include "devices/values/DeviceValues.h"

#include <cmath>

namespace tavo::osc
{
namespace
{
    using values::Kind;

    /** One number from an int or a float argument; nothing for another type or a float that is
        not finite. */
    std::optional<double> numberOf (const juce::OSCArgument& a)
    {
        if (a.isInt32())
            return (double) a.getInt32();
        if (a.isFloat32() && std::isfinite (a.getFloat32()))
            return (double) a.getFloat32();
        return {};
    }

    juce::String dbText (double db)
    {
        return juce::String (db, 1) + " dB";
    }

    SetText refuse (const juce::String& why) { return { {}, why }; }
} // namespace

bool isWholeMix (const juce::String& valueName)
{
    const auto ref = values::find (valueName);
    return ref && values::rowOf (ref->family).kind == Kind::mix && ref->part == values::Part::whole;
}

SetText setTextFor (const juce::String& valueName, const juce::OSCMessage& message, bool panOnly, std::optional<MixNow> now)
{
    const auto ref = values::find (valueName);
    if (! ref)
        return refuse ("no value " + valueName);
    if (message.size() != 1)
        return refuse ("a set takes one argument");
    const auto& a = message[0];
    // Tested before the kind is looked at, so NaN and infinity are turned away for switches and
    // choices as well as for levels.
    if (a.isFloat32() && ! std::isfinite (a.getFloat32()))
        return refuse ("a value is a finite number");
    if (a.isBlob())
        return refuse ("a value is a number or a text, not a blob");

    const auto kind = values::rowOf (ref->family).kind;
    const bool wholeMix = kind == Kind::mix && ref->part == values::Part::whole;
    if (panOnly)
    {
        // Without the current value there is no gain to put in front of the pan, so a missing now
        // is refused too.
        if (! wholeMix || ! now)
            return refuse ("only a mix value has a pan");
        const auto x = numberOf (a);
        if (! x || *x < -1.0 || *x > 1.0)
            return refuse ("a pan is a number from -1 (left) to 1 (right)");
        // The service counts pan in 128ths: 0.5 becomes 64, and 0.3 gives 38.4, which is rounded
        // to 38. The current gain goes in front unchanged.
        return { values::readoutText (now->tenths) + ", " + juce::String ((int) std::lround (*x * 128.0)), {} };
    }

    juce::String text;
    if (a.isString())
        text = a.getString();
    else
    {
        const double x = *numberOf (a);
        switch (kind)
        {
            case Kind::level:
            case Kind::mix:
                text = dbText (x);
                break;
            case Kind::toggle:
                // Compared exactly: 0.5 is refused, not rounded to one of the states.
                if (x != 0.0 && x != 1.0)
                    return refuse ("a switch is 0 or 1");
                text = x != 0.0 ? "on" : "off";
                break;
            case Kind::choice:
                // The condition also fills text with the choice's name. A fraction such as 1.5 is
                // refused before the lookup, and an empty name means there is no such index.
                if (x != std::floor (x) || (text = values::choiceName (ref->family, (int) x)).isEmpty())
                    return refuse ("no choice " + juce::String (x) + " for " + valueName);
                break;
            case Kind::byte:
                if (x != std::floor (x) || x < 0 || x > 255)
                    return refuse ("a byte is 0 .. 255");
                text = juce::String ((int) x);
                break;
        }
    }
    // A text with a comma already carries both halves and passes as it is.
    if (wholeMix && now && ! text.containsChar (','))
        text << ", " << now->pan; // the gain alone: the pan stays
    return { text, {} };
}

std::vector<juce::OSCMessage> reportOf (const juce::String& address, const juce::String& valueName, int number, int pan, const juce::String& text)
{
    const auto ref = values::find (valueName);
    if (! ref)
        return {};
    const juce::OSCAddressPattern pattern (address);
    switch (values::rowOf (ref->family).kind)
    {
        case Kind::level:
            // The number is in tenths of a dB: -125 is reported as -12.5.
            return { juce::OSCMessage (pattern, (float) number / 10.0f) };
        case Kind::mix:
            // A pan of 64 goes out as 0.5, the inverse of the scaling in setTextFor.
            if (ref->part == values::Part::whole)
                return { juce::OSCMessage (pattern, (float) number / 10.0f),
                         juce::OSCMessage (juce::OSCAddressPattern (address + "/pan"), (float) pan / 128.0f) };
            return { juce::OSCMessage (pattern, (float) number / 10.0f) };
        case Kind::toggle:
        case Kind::byte:
            return { juce::OSCMessage (pattern, (juce::int32) number) };
        case Kind::choice:
            return { juce::OSCMessage (pattern, text) };
    }
    return {};
}
} // namespace tavo::osc
