#pragma once

#include <cstdint>

/** The analyser's source register REG_RTA_SOURCE: which stereo pair the device measures. Bit 5 is
    set for a mixer source (a line, digital, ADAT or Play channel) and clear for an output; bits
    4..0 hold the device channel of the pair's left side. */
namespace tavo
{
struct RtaSource
{
    bool input = false;
    int leftChannel = 0; // 0..31
};

constexpr uint8_t rtaSourceInputBit = 0x20;
constexpr uint8_t rtaSourceChannelMask = 0x1F;

constexpr uint8_t rtaSourceCode (RtaSource s)
{
    return static_cast<uint8_t> ((s.input ? rtaSourceInputBit : 0) | (s.leftChannel & rtaSourceChannelMask));
}

/** Bits 7 and 6 are ignored. */
constexpr RtaSource rtaSourceOf (uint8_t code)
{
    return { (code & rtaSourceInputBit) != 0, code & rtaSourceChannelMask };
}
} // namespace tavo
