/*
 * Translates between channel numbers and the names on the routing page, in both directions, by
 * scanning the two pair tables from top to bottom. Single-channel names are not stored: one helper
 * derives them from the pair name, and both directions use it, so a name given out is accepted
 * back as input. The optical mode matters only when a number is turned into an output name,
 * because some output pairs share channels.
 */
#include "devices/protocol/ChannelNames.h"

#include "devices/protocol/NameMatching.h"
#include "devices/protocol/RegisterMap.h"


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
        // The stem keeps its trailing space, so "Play 03+04" splits into "Play " and "03+04", and
        // side 1 gives "Play 04" with the leading zero intact.
        const auto stem = name.upToLastOccurrenceOf (" ", true, false);
        const auto numbers = name.fromLastOccurrenceOf (" ", false, false);
        return stem + (side == 0 ? numbers.upToFirstOccurrenceOf ("+", false, false) : numbers.fromFirstOccurrenceOf ("+", false, false));
    }

    /** SPDIF Opt and Coax show while the optical port runs S/PDIF, ADAT Out 1+2 .. 7+8 while it runs ADAT. */
    bool shownInMode (const ChannelPair& pair, bool adatMode)
    {
        const juce::String name (pair.name);
        // Names with neither prefix pass in both modes.
        return ! (adatMode ? name.startsWith ("SPDIF") : name.startsWith ("ADAT Out"));
    }

    template <size_t n>
    std::vector<int> channelsNamed (const ChannelPair (&pairs)[n], const juce::String& text, int channelCount)
    {
        const auto t = text.trim();
        // Text made only of digits is settled here and is never tried as a name. The two-digit
        // limit rejects "007" and also keeps getIntValue from overflowing; "08" gives channel 8.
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
        // On equal distances the earlier table entry wins.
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
        // Keep searching instead of giving up: with ADAT on, channel 8 meets the hidden SPDIF Opt
        // first and ADAT Out 1+2 later.
        if (! shownInMode (pair, adatMode))
            continue;
        return sideName (pair, channel - pair.leftChannel);
    }
    return {};
}

juce::String outputPairName (int leftChannel, bool adatMode)
{
    // The requested mode gets a full pass before the other one, so 12 without ADAT still yields
    // "ADAT Out 5+6".
    for (const bool mode : { adatMode, ! adatMode })
        for (const auto& pair : outputPairTable)
            if (pair.leftChannel == leftChannel && shownInMode (pair, mode))
                return pair.name;
    return {};
}

std::vector<int> sourceChannelsNamed (const juce::String& text) { return channelsNamed (sourcePairTable, text, numMixInputs); }
std::vector<int> outputChannelsNamed (const juce::String& text) { return channelsNamed (outputPairTable, text, numOutputChannels); }

juce::String closestSourceName (const juce::String& text) { return closest (sourcePairTable, text); }
juce::String closestOutputName (const juce::String& text) { return closest (outputPairTable, text); }

} // namespace tavo
