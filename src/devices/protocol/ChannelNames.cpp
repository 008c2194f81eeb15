#include "devices/protocol/ChannelNames.h"

#include "devices/protocol/NameMatching.h"
#include "devices/protocol/RegisterMap.h"

#include <cmath>

namespace tavo
{
namespace
{
    /** "Play 03+04" -> "Play 03", "Play 04"; "Line In" -> "Line In L", "Line In R". */
    juce::String sideName (const ChannelPair& pair, int side)
    {
        const juce::String name (pair.name);
        if (! name.containsChar ('+'))
            return name + (side == 0 ? " L" : " R");
        const auto stem = name.upToLastOccurrenceOf (" ", true, false);
        const auto numbers = name.fromLastOccurrenceOf (" ", false, false);
        return stem + (side == 0 ? numbers.upToFirstOccurrenceOf ("+", false, false) : numbers.fromFirstOccurrenceOf ("+", false, false));
    }

    template <size_t n>
    std::vector<int> channelsNamed (const ChannelPair (&pairs)[n], const juce::String& text, int channelCount)
    {
        const auto t = text.trim();
        if (t.isNotEmpty() && t.containsOnly ("0123456789"))
        {
            const int channel = t.getIntValue();
            if (t.length() <= 2 && channel < channelCount)
                return { channel };
            return {};
        }

        const auto wanted = squeezedName (t);
        for (const auto& pair : pairs)
        {
            if (squeezedName (pair.name) == wanted)
                return { pair.leftChannel, pair.leftChannel + 1 };
            for (int side = 0; side < 2; ++side)
                if (squeezedName (sideName (pair, side)) == wanted)
                    return { pair.leftChannel + side };
        }
        return {};
    }

    template <size_t n>
    juce::String closest (const ChannelPair (&pairs)[n], const juce::String& text)
    {
        const auto wanted = squeezedName (text);
        juce::String best;
        int bestDistance = 1 << 30;
        for (const auto& pair : pairs)
            if (const int d = editDistance (wanted, squeezedName (pair.name)); d < bestDistance)
            {
                bestDistance = d;
                best = pair.name;
            }
        return closeEnough (bestDistance, wanted) ? best : juce::String();
    }
} // namespace

juce::String sourceChannelName (int channel)
{
    for (const auto& pair : sourcePairTable)
        if (channel == pair.leftChannel || channel == pair.leftChannel + 1)
            return sideName (pair, channel - pair.leftChannel);
    return {};
}

juce::String outputChannelName (int channel, bool adatMode)
{
    for (const auto& pair : outputPairTable)
    {
        if (channel != pair.leftChannel && channel != pair.leftChannel + 1)
            continue;
        const bool isAdat = juce::String (pair.name).startsWith ("ADAT Out");
        const bool isSpdif = juce::String (pair.name).startsWith ("SPDIF");
        if ((adatMode && isSpdif) || (! adatMode && isAdat))
            continue;
        return sideName (pair, channel - pair.leftChannel);
    }
    return {};
}

std::vector<int> sourceChannelsNamed (const juce::String& text) { return channelsNamed (sourcePairTable, text, numMixInputs); }
std::vector<int> outputChannelsNamed (const juce::String& text) { return channelsNamed (outputPairTable, text, numOutputChannels); }

juce::String closestSourceName (const juce::String& text) { return closest (sourcePairTable, text); }
juce::String closestOutputName (const juce::String& text) { return closest (outputPairTable, text); }

PanGains panGains (int levelTenths, int pan)
{
    const int c = levelTenths > 120 ? 120 : (levelTenths < -599 ? -960 : levelTenths);
    const int e = 216 - (120 - c) / 5; // steps above off
    const int b = juce::jlimit (-128, 128, pan);
    if (b < 0)
        return { c, 5 * (int) std::floor ((b + 128) * e / 128.0) - 960 };
    if (b > 0)
        return { 5 * (int) std::floor ((128 - b) * e / 128.0) - 960, c };
    return { c, c };
}
} // namespace tavo
