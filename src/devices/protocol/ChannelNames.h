#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The names of the mixer's sources and outputs as the routing page shows them ("Line In",
    "Play 03+04", "Monitor Out"), with the device channels behind each pair, so that the routing
    panels and the command-line tool name a channel the same way. */
namespace tavo
{
/** A stereo pair: its name and the device channel of its left side (the right side is the next). */
struct ChannelPair
{
    const char* name;
    int leftChannel;
};

/** The source pairs in routing-page order: Line In, Digital In, ADAT In 1+2 .. 7+8, Play 01+02 .. 15+16. */
const std::vector<ChannelPair>& sourcePairs();

/** The output pairs in routing-page order: Line Out, Monitor Out, Phones, AES Out, SPDIF Coax,
    SPDIF Opt, ADAT Out 1+2 .. 7+8, Record 01+02 .. 15+16, Group A, Group B. SPDIF Opt and ADAT Out
    1+2 drive the same channels, as do SPDIF Coax and ADAT Out 3+4. */
const std::vector<ChannelPair>& outputPairs();

/** The name of one source channel 0..31: "Line In L", "ADAT In 3", "Play 07"; empty for others. */
juce::String sourceChannelName (int channel);

/** The name of one output channel 0..35: "Monitor Out R", "Record 12"; channels 8..15 are named
    "ADAT Out n" when the optical port runs ADAT, else SPDIF Opt and SPDIF Coax (8..11). Empty
    for a channel the routing page does not show (12..15 without ADAT). */
juce::String outputChannelName (int channel, bool adatMode);

/** Channels named by a pair name ("Play 03+04": two channels), a channel name ("Play 03",
    "Line In L": one), or a channel number. Case and spaces do not matter. Empty when nothing
    matches or a number is out of range. */
std::vector<int> sourceChannelsNamed (const juce::String& text);
std::vector<int> outputChannelsNamed (const juce::String& text);

/** The pair name closest to the text, for "did you mean"; empty when nothing is close. */
juce::String closestSourceName (const juce::String& text);
juce::String closestOutputName (const juce::String& text);

/** The monitor mixer's pan law: the two crosspoint gains (tenths of a dB) of one source strip for
    the left and right output of a pair, from its level and a pan position -128 (left) .. +128
    (right). The quieter side falls from the level to off in 0.5 dB steps, linearly with the pan.
    Levels below -59.9 dB are off and above +12 dB are held at +12 dB. */
struct PanGains
{
    int left, right;
};
PanGains panGains (int levelTenths, int pan);
} // namespace tavo
