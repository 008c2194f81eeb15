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

/** A number as a person types it on a command line or in a protocol message: optional blanks,
    one optional sign, digits, and at most one point with digits on both sides ("-12", "+3.5",
    "0.5"). Nothing for anything else: "-", ".", "5.", ".5", "1e3", "1.2.3", "--1", "0x10". */
std::optional<double> parseDecimal (const juce::String& text);

/** An integer attribute clamped to [minValue, maxValue]: nothing when the attribute is there but
    is not a number; fallback when the element has no such attribute. */
std::optional<int> readIntAttribute (const juce::XmlElement& element, const char* name,
                                     int minValue, int maxValue, std::optional<int> fallback);

/** A flag attribute written as "0" or "1": nothing when the attribute is missing or holds
    anything else ("nan", "1e999", "-0x80000000", "true"), so the caller keeps what it has. */
std::optional<bool> readFlagAttribute (const juce::XmlElement& element, const char* name);
} // namespace tavo
