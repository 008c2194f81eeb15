/*
 * Copies the mixer's levels and switches between a device and the scene's XML. Two tables tie
 * element names to channels and drive both directions, so saving and restoring visit the same
 * elements in the same order, whatever order a file has them in. Inputs are nested in their
 * output's element, which makes 36 * 28 = 1008 crosspoint elements in a saved pane.
 */
#include "scenes/SceneMixer.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/LevelCodes.h"
#include "files/StrictNumbers.h"

namespace scenes
{
namespace
{
struct Named
{
    const char* name;
    int channel;
};

// In the order written; names sharing a channel are loaded in this order, so the later wins.
constexpr Named outputs[36] = {
    { "OUTPUT_LINE_LEFT", 0 }, { "OUTPUT_LINE_RIGHT", 1 }, { "OUTPUT_MON_LEFT", 4 }, { "OUTPUT_MON_RIGHT", 5 },
    { "OUTPUT_HP_LEFT", 2 }, { "OUTPUT_HP_RIGHT", 3 }, { "OUTPUT_DIG_XLR_LEFT", 6 }, { "OUTPUT_DIG_XLR_RIGHT", 7 },
    { "OUTPUT_DIG_COAX_LEFT", 10 }, { "OUTPUT_DIG_COAX_RIGHT", 11 }, { "OUTPUT_DIG_OPT_LEFT", 8 }, { "OUTPUT_DIG_OPT_RIGHT", 9 },
    { "OUTPUT_ADAT_1", 8 }, { "OUTPUT_ADAT_2", 9 }, { "OUTPUT_ADAT_3", 10 }, { "OUTPUT_ADAT_4", 11 },
    { "OUTPUT_ADAT_5", 12 }, { "OUTPUT_ADAT_6", 13 }, { "OUTPUT_ADAT_7", 14 }, { "OUTPUT_ADAT_8", 15 },
    { "OUTPUT_XBAY_1", 16 }, { "OUTPUT_XBAY_2", 17 }, { "OUTPUT_XBAY_3", 18 }, { "OUTPUT_XBAY_4", 19 },
    { "OUTPUT_XBAY_5", 20 }, { "OUTPUT_XBAY_6", 21 }, { "OUTPUT_XBAY_7", 22 }, { "OUTPUT_XBAY_8", 23 },
    { "OUTPUT_XBAY_9", 24 }, { "OUTPUT_XBAY_10", 25 }, { "OUTPUT_XBAY_11", 26 }, { "OUTPUT_XBAY_12", 27 },
    { "OUTPUT_XBAY_13", 28 }, { "OUTPUT_XBAY_14", 29 }, { "OUTPUT_XBAY_15", 30 }, { "OUTPUT_XBAY_16", 31 },
};

// The analog level of the monitor and phones outputs, by the channel that names it.
constexpr int monitorChannel = 4, phonesChannel = 2;

// Input and output channels are numbered differently: INPUT_XBAY_1 is channel 8, while
// OUTPUT_XBAY_1 is channel 16. Here every name has a channel of its own.
constexpr Named inputs[28] = {
    { "INPUT_LINE_LEFT", 0 }, { "INPUT_LINE_RIGHT", 1 }, { "INPUT_DIG_LEFT", 6 }, { "INPUT_DIG_RIGHT", 7 },
    { "INPUT_ADAT_1", 24 }, { "INPUT_ADAT_2", 25 }, { "INPUT_ADAT_3", 26 }, { "INPUT_ADAT_4", 27 },
    { "INPUT_ADAT_5", 28 }, { "INPUT_ADAT_6", 29 }, { "INPUT_ADAT_7", 30 }, { "INPUT_ADAT_8", 31 },
    { "INPUT_XBAY_1", 8 }, { "INPUT_XBAY_2", 9 }, { "INPUT_XBAY_3", 10 }, { "INPUT_XBAY_4", 11 },
    { "INPUT_XBAY_5", 12 }, { "INPUT_XBAY_6", 13 }, { "INPUT_XBAY_7", 14 }, { "INPUT_XBAY_8", 15 },
    { "INPUT_XBAY_9", 16 }, { "INPUT_XBAY_10", 17 }, { "INPUT_XBAY_11", 18 }, { "INPUT_XBAY_12", 19 },
    { "INPUT_XBAY_13", 20 }, { "INPUT_XBAY_14", 21 }, { "INPUT_XBAY_15", 22 }, { "INPUT_XBAY_16", 23 },
};

juce::String flag (bool on) { return on ? "1" : "0"; }

// A "Volume" in tenths of a dB: 0 dB when absent, nothing when it is not a number.
std::optional<int> volumeOf (const juce::XmlElement& e, int maxTenths)
{
    // Controls share the lower limit and differ only in the upper one: with a maximum of 0, a
    // "Volume" of 50 is held to 0.
    return tavo::readIntAttribute (e, "Volume", tavo::levelOffTenths, maxTenths, 0);
}
} // namespace

void saveMixer (CMidiDevice& d, juce::XmlElement& pane)
{
    pane.createNewChildElement ("MONITOR_ANALOG")->setAttribute ("Volume", d.GetAnalogVolume (monitorChannel));
    pane.createNewChildElement ("PHONES_ANALOG")->setAttribute ("Volume", d.GetAnalogVolume (phonesChannel));

    for (const auto& out : outputs)
    {
        // Channels 8 to 11 appear under two names each. Both elements are filled from the same
        // channel, so they agree in a saved file and their order does not matter when it is
        // restored.
        const int c = out.channel;
        auto* e = pane.createNewChildElement (out.name);
        e->setAttribute ("Volume", d.GetOutputVolume (c));
        e->setAttribute ("Dim", flag (d.GetOutputDim (c)));
        e->setAttribute ("Mute", flag (d.GetOutputMute (c)));

        for (const auto& in : inputs)
        {
            auto* i = e->createNewChildElement (in.name);
            // The output channel comes first and the input channel second, in all the mix calls.
            i->setAttribute ("Volume", d.GetMixGain (c, in.channel));
            i->setAttribute ("Mute", flag (d.GetMixMute (c, in.channel)));
        }
    }
}

void restoreMixer (CMidiDevice& d, const juce::XmlElement& pane)
{
    // The inner test asks whether a number was read, not whether it is nonzero, so a level of 0 is
    // written like any other.
    if (auto* e = pane.getChildByName ("MONITOR_ANALOG"))
        if (const auto v = volumeOf (*e, 0))
            d.SetAnalogVolume (monitorChannel, *v);
    if (auto* e = pane.getChildByName ("PHONES_ANALOG"))
        if (const auto v = volumeOf (*e, 0))
            d.SetAnalogVolume (phonesChannel, *v);

    // Follows the table, not the file. If OUTPUT_DIG_COAX_LEFT holds -100 and OUTPUT_ADAT_3 holds
    // -200, both meaning channel 10, the channel ends at -200.
    for (const auto& out : outputs)
    {
        auto* e = pane.getChildByName (out.name);
        // Without the output's element its inputs are skipped as well, as they are looked up
        // inside it.
        if (e == nullptr)
            continue;
        const int c = out.channel;
        if (const auto v = volumeOf (*e, 0))
            d.SetOutputVolume (c, *v);
        // Each attribute is judged on its own, so an unreadable "Volume" does not keep the flags
        // or the inputs from being restored.
        if (const auto dim = tavo::readFlagAttribute (*e, "Dim"))
            d.SetOutputDim (c, *dim);
        if (const auto mute = tavo::readFlagAttribute (*e, "Mute"))
            d.SetOutputMute (c, *mute);

        for (const auto& in : inputs)
            if (auto* i = e->getChildByName (in.name))
            {
                if (const auto v = volumeOf (*i, tavo::mixGainMaxTenths))
                    d.SetMixGain (c, in.channel, *v);
                if (const auto mute = tavo::readFlagAttribute (*i, "Mute"))
                    d.SetMixMute (c, in.channel, *mute);
            }
    }
}

juce::uint32 linkMaskOf (const juce::XmlElement* pane, juce::uint32 current)
{
    // A missing pane is treated like a pane without a "Link" child.
    auto* link = pane != nullptr ? pane->getChildByName ("Link") : nullptr;
    if (link == nullptr)
        return 0xFFFFFFFF;
    // Written as a signed 32-bit number: -1 is every pair linked.
    const auto value = tavo::readIntAttribute (*link, "Value", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);
    // The cast keeps the bits: "-2" becomes 0xFFFFFFFE, every pair linked except that of bit 0.
    return value ? (juce::uint32) *value : current;
}

// The match is exact, including case. Two names can give the same channel, as OUTPUT_DIG_OPT_LEFT
// and OUTPUT_ADAT_1 both give 8, so a channel does not lead back to one name.
int outputChannel (const juce::String& name)
{
    for (const auto& out : outputs)
        if (name == out.name)
            return out.channel;
    return -1;
}

// Channel 0 is a valid answer (INPUT_LINE_LEFT), so callers must compare with -1 rather than test
// for zero.
int inputChannel (const juce::String& name)
{
    for (const auto& in : inputs)
        if (name == in.name)
            return in.channel;
    return -1;
}
} // namespace scenes
