/*
 * Translates between the value table's names and OSC paths. pathOf() makes a path from a name by
 * rule; the way back has no rule but a map, built once by running pathOf() over every name in the
 * table, so valueNamed() knows just the paths that the table yields. sidesOf() builds on that map
 * to split an output pair, and splitAddress() and addressOf() take off and put on the converter's
 * number.
 */
#include "remote/osc/OscAddresses.h"

#include "devices/protocol/ChannelNames.h"
#include "devices/values/DeviceValues.h"

#include <map>

namespace tavo::osc
{
namespace
{
    /** Lower case, each run of other characters than letters and digits one '-'; the word "out"
        left out of an output's name ("Monitor Out L" -> "monitor-l"). */
    juce::String slug (const juce::String& words, bool output)
    {
        juce::StringArray parts;
        juce::String word;
        const auto flush = [&]
        {
            // An empty word adds nothing, so a run of separators gives one '-'. Only the whole
            // word "out" is left out, and only for outputs.
            if (word.isNotEmpty() && ! (output && word == "out"))
                parts.add (word);
            word.clear();
        };
        for (auto c : words.toLowerCase())
        {
            // Letters beyond ASCII count as separators, which keeps paths plain ASCII.
            if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
                word += c;
            else
                flush();
        }
        // The last word has no separator after it to end it.
        flush();
        return parts.joinIntoString ("-");
    }

    bool namesAnOutput (const juce::String& words)
    {
        // Text of digits and spaces alone is refused before the lookup.
        return ! words.containsOnly ("0123456789 ") && ! outputChannelsNamed (words).empty();
    }

    /** Every value's path, both optical modes' names, to the name. */
    const std::map<juce::String, juce::String>& namesByPath()
    {
        static const auto map = []
        {
            std::map<juce::String, juce::String> m;
            for (int f = 0; f < values::numFamilies; ++f)
            {
                const auto& row = values::rowOf ((values::Family) f);
                for (int i = 0; i < row.count; ++i)
                    for (auto part : { values::Part::whole, values::Part::left, values::Part::right })
                    {
                        // Only mix rows have a left and a right part; other rows are listed once,
                        // as a whole.
                        if (part != values::Part::whole && row.kind != values::Kind::mix)
                            continue;
                        for (bool adat : { false, true })
                        {
                            const values::ValueRef ref { (values::Family) f, i, part };
                            const auto name = values::nameOf (ref, adat);
                            if (values::find (name) != std::optional (ref))
                                continue; // a place of the table no converter has (no such source)
                            // The first name for a path stays. A name that is the same in both
                            // optical modes is entered once, and if two names share a path, the
                            // one met first wins.
                            if (const auto path = pathOf (name); path.isNotEmpty())
                                m.emplace (path, name);
                        }
                    }
            }
            return m;
        }();
        return map;
    }
} // namespace

juce::String pathOf (const juce::String& valueName)
{
    const auto name = valueName.trim();
    if (name.contains (" -> "))
    {
        const auto source = name.upToFirstOccurrenceOf (" -> ", false, false);
        auto output = name.fromFirstOccurrenceOf (" -> ", false, false);
        // The mute ending is cut from the output and comes back as the last segment: "Line In L ->
        // Monitor Out mute" becomes mix/monitor/line-in-l/mute.
        const bool mute = output.endsWith (" mute");
        if (mute)
            output = output.dropLastCharacters (5);
        if (slug (source, false).isEmpty() || slug (output, true).isEmpty())
            return {};
        return "mix/" + slug (output, true) + "/" + slug (source, false) + (mute ? "/mute" : "");
    }

    auto words = juce::StringArray::fromTokens (name, " ", {});
    words.removeEmptyStrings();
    // Tries the longest run of words first and leaves at least one for the rest. "Monitor Out L
    // volume" is tried as "Monitor Out L" before "Monitor Out", so the L stays with the output and
    // does not end up in "l-volume".
    for (int k = words.size() - 1; k >= 1; --k)
    {
        const auto output = juce::StringArray (words.begin(), k).joinIntoString (" ");
        if (namesAnOutput (output))
        {
            const auto rest = juce::StringArray (words.begin() + k, words.size() - k).joinIntoString (" ");
            return "output/" + slug (output, true) + "/" + slug (rest, false);
        }
    }

    // No output in front: each word is a segment, and words without letters or digits vanish.
    juce::StringArray segments;
    for (const auto& w : words)
        if (const auto s = slug (w, false); s.isNotEmpty())
            segments.add (s);
    return segments.joinIntoString ("/");
}

std::optional<juce::String> valueNamed (const juce::String& path)
{
    const auto& map = namesByPath();
    const auto it = map.find (path);
    if (it == map.end())
        return {};
    return it->second;
}

std::optional<std::pair<juce::String, juce::String>> sidesOf (const juce::String& path)
{
    // The output is the second segment: output/OUTPUT/... and mix/OUTPUT/...
    auto segments = juce::StringArray::fromTokens (path, "/", {});
    if (segments.size() < 3 || ! (segments[0] == "output" || segments[0] == "mix"))
        return {};
    const auto pair = segments[1];
    juce::String left, right;
    // "record-01-02" -> "record-01", "record-02"; "monitor" -> "monitor-l", "monitor-r"
    const auto last = pair.fromLastOccurrenceOf ("-", false, false);
    const auto stem = pair.upToLastOccurrenceOf ("-", false, false);
    const auto before = stem.fromLastOccurrenceOf ("-", false, false);
    // The tests for empty text are needed because containsOnly() is true for an empty string.
    if (stem.isNotEmpty() && last.containsOnly ("0123456789") && before.containsOnly ("0123456789") && before.isNotEmpty() && last.isNotEmpty())
    {
        // Keeps the '-': "record-01" gives "record-", to which each number is added.
        const auto base = stem.upToLastOccurrenceOf ("-", true, false);
        left = base + before;
        right = base + last;
    }
    else
    {
        left = pair + "-l";
        right = pair + "-r";
    }
    segments.set (1, left);
    const auto leftPath = segments.joinIntoString ("/");
    segments.set (1, right);
    const auto rightPath = segments.joinIntoString ("/");
    // The split is only a guess from the text until both sides are in the table. A path that
    // already names one side fails here: "monitor-l" would need "monitor-l-l".
    if (! valueNamed (leftPath) || ! valueNamed (rightPath))
        return {};
    return std::pair (leftPath, rightPath);
}

std::optional<ConverterAddress> splitAddress (const juce::String& address)
{
    if (! address.startsWith ("/tavo/"))
        return {};
    // "/tavo/" has 6 characters, so "/tavo/2/clock/source" leaves "2/clock/source".
    const auto rest = address.substring (6);
    const auto number = rest.upToFirstOccurrenceOf ("/", false, false);
    // At most three digits, so the number cannot overflow; signs and spaces are refused.
    if (number.isEmpty() || number.length() > 3 || ! number.containsOnly ("0123456789"))
        return {};
    const int n = number.getIntValue();
    if (n < 1)
        return {};
    // "/tavo/2" without a further slash is accepted with an empty path.
    return ConverterAddress { n, rest.fromFirstOccurrenceOf ("/", false, false) };
}

juce::String addressOf (int number, const juce::String& path)
{
    return "/tavo/" + juce::String (number) + "/" + path;
}
} // namespace tavo::osc
