/*
 * Turns text into numbers, giving an empty optional when the text as a whole does not fit the
 * accepted form. Integers are accumulated digit by digit here, while the two double parsers check
 * the characters first and leave the conversion to JUCE's reader. The attribute readers bring the
 * same strictness to XML: readIntAttribute goes through parseInteger, then clamps to the caller's
 * range.
 */
#include "files/StrictNumbers.h"

#include <cmath>
#include <limits>

namespace tavo
{
std::optional<int> parseInteger (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    if (p.isEmpty())
        return {};

    juce::int64 magnitude = 0;
    // One past the magnitude of the lowest int, 2147483648. Capping there keeps a long digit
    // string from overflowing 64 bits and still clamps correctly: "-2147483649" reaches
    // 2147483649, is negated and ends as -2147483648.
    constexpr juce::int64 beyondInt = (juce::int64) std::numeric_limits<int>::max() + 2;
    for (; ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < '0' || c > '9')
            return {};
        magnitude = juce::jmin (beyondInt, magnitude * 10 + (c - '0'));
    }

    const auto value = negative ? -magnitude : magnitude;
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}

std::optional<double> parseFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Keeps words such as "nan" and "inf" from the reader, and refuses text such as "-" that has
    // no digit.
    if (! trimmed.containsOnly ("0123456789+-.eE") || ! trimmed.containsAnyOf ("0123456789"))
        return {};

    // JUCE's reader, not strtod: the decimal point must not depend on the locale.
    auto p = trimmed.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue (p);
    // Text left over, as in "1.2.3", or a value too large for a double gives nothing.
    if (! p.isEmpty() || ! std::isfinite (value))
        return {};
    return value;
}

std::optional<double> parseDecimal (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;

    // Digits, then optionally a point followed by digits; the whole text must be used.
    auto digitsAt = [] (juce::String::CharPointerType& q)
    {
        int n = 0;
        for (; *q >= '0' && *q <= '9'; ++q)
            ++n;
        return n;
    };
    if (digitsAt (p) == 0)
        return {};
    if (*p == '.')
    {
        ++p;
        if (digitsAt (p) == 0)
            return {};
    }
    if (! p.isEmpty())
        return {};

    // The check above used up p, so the conversion starts again from the sign.
    auto start = trimmed.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue (start);
    if (! std::isfinite (value))
        return {};
    return value;
}

std::optional<int> readIntAttribute (const juce::XmlElement& element, const char* name,
                                     int minValue, int maxValue, std::optional<int> fallback)
{
    if (! element.hasAttribute (name))
        return fallback;

    const auto value = parseInteger (element.getStringAttribute (name));
    if (! value)
        return {};
    return juce::jlimit (minValue, maxValue, *value);
}

std::optional<bool> readFlagAttribute (const juce::XmlElement& element, const char* name)
{
    const auto text = element.getStringAttribute (name).trim();
    // A missing attribute reads as empty text, which matches neither digit.
    if (text == "0" || text == "1")
        return text == "1";
    return {};
}
} // namespace tavo
