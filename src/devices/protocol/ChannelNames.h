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
constexpr ChannelPair sourcePairTable[] = {
    { "Line In", 0 },      { "Digital In", 6 },   { "ADAT In 1+2", 24 }, { "ADAT In 3+4", 26 }, { "ADAT In 5+6", 28 },
    { "ADAT In 7+8", 30 }, { "Play 01+02", 8 },   { "Play 03+04", 10 },  { "Play 05+06", 12 },  { "Play 07+08", 14 },
    { "Play 09+10", 16 },  { "Play 11+12", 18 },  { "Play 13+14", 20 },  { "Play 15+16", 22 },
};

/** The output pairs in routing-page order: Line Out, Monitor Out, Phones, AES Out, SPDIF Coax,
    SPDIF Opt, ADAT Out 1+2 .. 7+8, Record 01+02 .. 15+16, Group A, Group B. SPDIF Opt and ADAT Out
    1+2 drive the same channels, as do SPDIF Coax and ADAT Out 3+4. */
constexpr ChannelPair outputPairTable[] = {
    { "Line Out", 0 },      { "Monitor Out", 4 },   { "Phones", 2 },        { "AES Out", 6 },        { "SPDIF Coax", 10 },
    { "SPDIF Opt", 8 },     { "ADAT Out 1+2", 8 },  { "ADAT Out 3+4", 10 }, { "ADAT Out 5+6", 12 },  { "ADAT Out 7+8", 14 },
    { "Record 01+02", 16 }, { "Record 03+04", 18 }, { "Record 05+06", 20 }, { "Record 07+08", 22 },  { "Record 09+10", 24 },
    { "Record 11+12", 26 }, { "Record 13+14", 28 }, { "Record 15+16", 30 }, { "Group A", 32 },       { "Group B", 34 },
};

/** The name of one source channel 0..31: "Line In L", "ADAT In 3", "Play 07"; empty for others. */
juce::String sourceChannelName (int channel);

/** The name of one output channel 0..35: "Monitor Out R", "Record 12"; channels 8..15 are named
    "ADAT Out n" when the optical port runs ADAT, else SPDIF Opt and SPDIF Coax (8..11). Empty
    for a channel the routing page does not show (12..15 without ADAT). */
juce::String outputChannelName (int channel, bool adatMode);

/** The name of the output pair whose left channel this is, as shown in this optical mode
    ("SPDIF Opt" or "ADAT Out 1+2" for 8), else as the other mode shows it; empty for none. */
juce::String outputPairName (int leftChannel, bool adatMode);

/** Channels named by a pair name ("Play 03+04": two channels), a channel name ("Play 03",
    "Line In L": one), or a channel number. Case and spaces do not matter. Empty when nothing
    matches or a number is out of range. */
std::vector<int> sourceChannelsNamed (const juce::String& text);
std::vector<int> outputChannelsNamed (const juce::String& text);

/** The pair name closest to the text, for "did you mean"; empty when nothing is close. */
juce::String closestSourceName (const juce::String& text);
juce::String closestOutputName (const juce::String& text);

} // namespace tavo
