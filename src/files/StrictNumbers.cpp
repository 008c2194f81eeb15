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
    if (! trimmed.containsOnly ("0123456789+-.eE") || ! trimmed.containsAnyOf ("0123456789"))
        return {};

    // JUCE's reader, not strtod: the decimal point must not depend on the locale.
    auto p = trimmed.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue (p);
    if (! p.isEmpty() || ! std::isfinite (value))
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
} // namespace tavo
