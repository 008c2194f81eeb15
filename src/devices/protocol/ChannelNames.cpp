#include "devices/protocol/ChannelNames.h"

#include "devices/protocol/NameMatching.h"
#include "devices/protocol/RegisterMap.h"

#include <cmath>

namespace tavo
{
namespace
{
    std::vector<ChannelPair> makeSources()
    {
        std::vector<ChannelPair> pairs { { "Line In", 0 }, { "Digital In", 6 } };
        const char* adat[] = { "ADAT In 1+2", "ADAT In 3+4", "ADAT In 5+6", "ADAT In 7+8" };
        for (int p = 0; p < 4; ++p)
            pairs.push_back ({ adat[p], 24 + 2 * p });
        const char* play[] = { "Play 01+02", "Play 03+04", "Play 05+06", "Play 07+08",
                               "Play 09+10", "Play 11+12", "Play 13+14", "Play 15+16" };
        for (int p = 0; p < 8; ++p)
            pairs.push_back ({ play[p], 8 + 2 * p });
        return pairs;
    }

    std::vector<ChannelPair> makeOutputs()
    {
        std::vector<ChannelPair> pairs { { "Line Out", 0 }, { "Monitor Out", 4 }, { "Phones", 2 }, { "AES Out", 6 }, { "SPDIF Coax", 10 }, { "SPDIF Opt", 8 } };
        const char* adat[] = { "ADAT Out 1+2", "ADAT Out 3+4", "ADAT Out 5+6", "ADAT Out 7+8" };
        for (int p = 0; p < 4; ++p)
            pairs.push_back ({ adat[p], 8 + 2 * p });
        const char* record[] = { "Record 01+02", "Record 03+04", "Record 05+06", "Record 07+08",
                                 "Record 09+10", "Record 11+12", "Record 13+14", "Record 15+16" };
        for (int p = 0; p < 8; ++p)
            pairs.push_back ({ record[p], 16 + 2 * p });
        pairs.push_back ({ "Group A", 32 });
        pairs.push_back ({ "Group B", 34 });
        return pairs;
    }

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

    std::vector<int> channelsNamed (const std::vector<ChannelPair>& pairs, const juce::String& text, int channelCount)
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

    juce::String closest (const std::vector<ChannelPair>& pairs, const juce::String& text)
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

const std::vector<ChannelPair>& sourcePairs()
{
    static const auto pairs = makeSources();
    return pairs;
}

const std::vector<ChannelPair>& outputPairs()
{
    static const auto pairs = makeOutputs();
    return pairs;
}

juce::String sourceChannelName (int channel)
{
    for (const auto& pair : sourcePairs())
        if (channel == pair.leftChannel || channel == pair.leftChannel + 1)
            return sideName (pair, channel - pair.leftChannel);
    return {};
}

juce::String outputChannelName (int channel, bool adatMode)
{
    for (const auto& pair : outputPairs())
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

std::vector<int> sourceChannelsNamed (const juce::String& text) { return channelsNamed (sourcePairs(), text, numMixInputs); }
std::vector<int> outputChannelsNamed (const juce::String& text) { return channelsNamed (outputPairs(), text, numOutputChannels); }

juce::String closestSourceName (const juce::String& text) { return closest (sourcePairs(), text); }
juce::String closestOutputName (const juce::String& text) { return closest (outputPairs(), text); }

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
