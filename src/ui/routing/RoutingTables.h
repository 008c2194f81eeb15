#pragma once

#include "devices/protocol/ChannelNames.h"

#include <array>
#include <cstddef>
#include <iterator>

/** The strips of the routing page as data: which device channel each strip stands for (from the
    device layer's pair tables, which also name the pairs), and the integer tags that the panels'
    shared listeners dispatch on. A strip s belongs to pair s / 2; the left strip of a pair is the
    even one. */
namespace tavo::routing
{
constexpr int stripWidth = 48;
constexpr int pairWidth = 2 * stripWidth;

/** Control kinds, the high byte of a tag; the low byte is the strip or the pair. */
enum Tag : int
{
    tagPan = 0x100,
    tagFader = 0x200,
    tagDim = 0x300,
    tagAnalog = 0x500,
    tagMute = 0x600,
    tagLink = 0x700,
    tagName = 0x800,
    tagGroupA = 0x900,
    tagGroupB = 0xA00
};

constexpr int tagKind (int tag) { return tag & 0xFF00; }
constexpr int tagIndex (int tag) { return tag & 0xFF; }

/** The device channel of each strip: the left and right channel of each pair in turn. */
template <std::size_t n>
constexpr std::array<int, 2 * n> stripChannels (const ChannelPair (&pairs)[n])
{
    std::array<int, 2 * n> channels {};
    for (std::size_t p = 0; p < n; ++p)
    {
        channels[2 * p] = pairs[p].leftChannel;
        channels[2 * p + 1] = pairs[p].leftChannel + 1;
    }
    return channels;
}

namespace inputs
{
    constexpr int pairs = (int) std::size (sourcePairTable);
    constexpr int strips = 2 * pairs;

    /** Device source channel of each strip. */
    constexpr auto source = stripChannels (sourcePairTable);

    constexpr const char* name (int pair) { return sourcePairTable[pair].name; }

    constexpr int firstAdatPair = 2;   // four pairs
    constexpr int firstPlayPair = 6;   // Play 01..08: four pairs
    constexpr int firstPlay16Pair = 10; // Play 09..16: four pairs
} // namespace inputs

namespace outputs
{
    constexpr int pairs = (int) std::size (outputPairTable);
    constexpr int strips = 2 * pairs;

    /** Device output channel of each strip (32..35: the group masters). */
    constexpr auto channel = stripChannels (outputPairTable);

    constexpr const char* name (int pair) { return outputPairTable[pair].name; }

    constexpr int monitorPair = 1;
    constexpr int phonesPair = 2;
    constexpr int coaxPair = 4;
    constexpr int opticalPair = 5;
    constexpr int firstAdatPair = 6;    // four pairs
    constexpr int adat34Pair = 7;
    constexpr int firstRecordPair = 10; // Record 01..08: four pairs
    constexpr int firstRecord16Pair = 14;
    constexpr int groupAPair = 18;
    constexpr int groupBPair = 19;
    constexpr int lastAssignablePair = 9; // pairs 0..9 have dim and group assignment buttons

    constexpr bool isGroupPair (int pair) { return pair == groupAPair || pair == groupBPair; }
    constexpr bool hasDim (int pair) { return pair <= lastAssignablePair || isGroupPair (pair); }
    constexpr bool hasMeter (int pair) { return ! isGroupPair (pair); }
    constexpr bool hasAnalogSwitch (int pair) { return pair == monitorPair || pair == phonesPair; }
} // namespace outputs

static_assert (inputs::strips == 28 && outputs::strips == 40);
// The pair numbers above name the pairs of the device layer's tables.
static_assert (inputs::source[2 * inputs::firstAdatPair] == 24 && inputs::source[2 * inputs::firstPlay16Pair] == 16
               && outputs::channel[2 * outputs::monitorPair] == 4 && outputs::channel[2 * outputs::phonesPair] == 2
               && outputs::channel[2 * outputs::coaxPair] == 10 && outputs::channel[2 * outputs::adat34Pair] == 10
               && outputs::channel[2 * outputs::firstRecord16Pair] == 24 && outputs::channel[2 * outputs::groupAPair] == 32);
static_assert (inputs::source[12] == 8 && inputs::source[27] == 23 && inputs::source[4] == 24);
static_assert (outputs::channel[10] == outputs::channel[12] && outputs::channel[8] == outputs::channel[14]);
static_assert (outputs::channel[36] == 32 && outputs::channel[2 * outputs::groupBPair + 1] == 35);
} // namespace tavo::routing
