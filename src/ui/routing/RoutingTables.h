#pragma once

#include <array>

/** The strips of the routing page as data: which device channel each strip stands for, the
    pairs' names, and the integer tags that the panels' shared listeners dispatch on. A strip s
    belongs to pair s / 2; the left strip of a pair is the even one. */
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

namespace inputs
{
    constexpr int strips = 28;
    constexpr int pairs = 14;

    /** Device source channel of each strip. */
    constexpr std::array<int, strips> source = { 0, 1, 6, 7, 24, 25, 26, 27, 28, 29, 30, 31,
                                                 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23 };

    constexpr std::array<const char*, pairs> names = {
        "Line In", "Digital In", "ADAT In 1+2", "ADAT In 3+4", "ADAT In 5+6", "ADAT In 7+8",
        "Play 01+02", "Play 03+04", "Play 05+06", "Play 07+08",
        "Play 09+10", "Play 11+12", "Play 13+14", "Play 15+16"
    };

    constexpr int firstAdatPair = 2;   // four pairs
    constexpr int firstPlayPair = 6;   // Play 01..08: four pairs
    constexpr int firstPlay16Pair = 10; // Play 09..16: four pairs
} // namespace inputs

namespace outputs
{
    constexpr int strips = 40;
    constexpr int pairs = 20;

    /** Device output channel of each strip (32..35: the group masters). */
    constexpr std::array<int, strips> channel = { 0, 1, 4, 5, 2, 3, 6, 7, 10, 11, 8, 9, 8, 9, 10, 11, 12, 13, 14, 15,
                                                  16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                                  32, 33, 34, 35 };

    constexpr std::array<const char*, pairs> names = {
        "Line Out", "Monitor Out", "Phones", "AES Out", "SPDIF Coax", "SPDIF Opt",
        "ADAT Out 1+2", "ADAT Out 3+4", "ADAT Out 5+6", "ADAT Out 7+8",
        "Record 01+02", "Record 03+04", "Record 05+06", "Record 07+08",
        "Record 09+10", "Record 11+12", "Record 13+14", "Record 15+16",
        "Group A", "Group B"
    };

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

static_assert (inputs::source[12] == 8 && inputs::source[27] == 23 && inputs::source[4] == 24);
static_assert (outputs::channel[10] == outputs::channel[12] && outputs::channel[8] == outputs::channel[14]);
static_assert (outputs::channel[36] == 32 && outputs::channel[2 * outputs::groupBPair + 1] == 35);
} // namespace tavo::routing
