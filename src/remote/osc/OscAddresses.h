#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The OSC namespace of the converters' values, made from the value table's names by one rule
    (docs/CONTROL-PROTOCOL.md, "OSC"): no second list of values. A converter's values live under
    /tavo/N/, N its place in the list of converters (1 the first tab of the window); the path
    after it comes from the value's name:

    - a mix, "SOURCE -> OUTPUT[ mute]": mix/OUTPUT/SOURCE[/mute]
    - a value of an output, "OUTPUT WORDS": output/OUTPUT/WORDS
    - any other, "WORD WORD ...": WORD/WORD/...

    where a name is written in lower case, its runs of other characters than letters and digits
    as one '-', and the word "Out" of an output's name left out: "Monitor Out L volume" is
    output/monitor-l/volume, "Line In L -> Monitor Out" mix/monitor/line-in-l, "clock source"
    clock/source. */
namespace tavo::osc
{
/** The path of a value name below /tavo/N/ ("output/monitor-l/volume"); empty for a text that
    is not a value name in the table's form. */
juce::String pathOf (const juce::String& valueName);

/** The value name a path means (the name as the table gives it in either optical mode), or
    nothing. */
std::optional<juce::String> valueNamed (const juce::String& path);

/** A path that names an output pair whose sides are L and R ("output/monitor/volume",
    "mix/monitor/line-in-l/mute") where each side has a value of its own: the two sides' paths.
    Nothing otherwise. */
std::optional<std::pair<juce::String, juce::String>> sidesOf (const juce::String& path);

/** The place in the list and the path of an address "/tavo/N/PATH"; nothing for another form. */
struct ConverterAddress
{
    int number = 0; // 1 the first converter
    juce::String path;
};
std::optional<ConverterAddress> splitAddress (const juce::String& address);

/** "/tavo/N/PATH". */
juce::String addressOf (int number, const juce::String& path);
} // namespace tavo::osc
