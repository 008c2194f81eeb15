#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tavo
{
/** Numbers read from files someone hands the program. Unlike JUCE's getIntValue, which reads
    "abc" as 0 and wraps "-2147483649", text that is not a number gives no value at all, so the
    caller skips it instead of sending 0 dB to a device.

    An integer is optional blanks, an optional sign, decimal digits and optional blanks; a value
    outside the int range is clamped to it. */
std::optional<int> parseInteger (const juce::String& text);

/** A decimal number (digits with an optional fraction and exponent, as JUCE writes doubles);
    nothing for other text, infinities or NaN. */
std::optional<double> parseFiniteNumber (const juce::String& text);

/** An integer attribute clamped to [minValue, maxValue]: nothing when the attribute is there but
    is not a number; fallback when the element has no such attribute. */
std::optional<int> readIntAttribute (const juce::XmlElement& element, const char* name,
                                     int minValue, int maxValue, std::optional<int> fallback);
} // namespace tavo
