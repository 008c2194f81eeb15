#pragma once

#include "devices/protocol/RegisterMap.h"

/** Where the repeated registers of one channel, pair or crosspoint live. Functions that take a
    channel return noRegister (and a bit with mask 0) for a channel the device does not have,
    so a caller can never address a neighbouring register by mistake. */
namespace tavo
{
constexpr uint16_t noRegister = 0xFFFF;

/** One bit of one register. */
struct RegisterBit
{
    uint16_t address = noRegister;
    uint8_t mask = 0;

    constexpr bool isValid() const { return address != noRegister && mask != 0; }
};

/** The byte with the bits of mask set or cleared. */
constexpr uint8_t withBits (uint8_t byte, uint8_t mask, bool on)
{
    return static_cast<uint8_t> (on ? (byte | mask) : (byte & ~mask));
}

/** Two registers read as one little-endian 16-bit value. */
constexpr uint16_t word16 (uint8_t low, uint8_t high) { return static_cast<uint16_t> (high << 8 | low); }

/** Low byte of the 16-bit level of meter channel c (0..63): inputs from 0, outputs from 32. */
constexpr uint16_t meterAddress (int channel)
{
    return channel >= 0 && channel < numMeterChannels ? static_cast<uint16_t> (REG_METERS + 2 * channel) : noRegister;
}

/** Low byte of RTA band b (0..29) of the left (0) or right (1) channel. */
constexpr uint16_t rtaBandAddress (int side, int band)
{
    if (band < 0 || band >= numRtaBands || (side != 0 && side != 1))
        return noRegister;
    return static_cast<uint16_t> ((side == 0 ? REG_RTA_BANDS : rtaRightBandsStart) + 2 * band);
}

constexpr bool isMixCrosspoint (int output, int input)
{
    return output >= 0 && output < numMixOutputs && input >= 0 && input < numMixInputs;
}

/** Mute of mixer input i on mixer output o. */
constexpr RegisterBit mixMuteBit (int output, int input)
{
    if (! isMixCrosspoint (output, input))
        return {};
    return { static_cast<uint16_t> (REG_MIX_MUTE + 4 * output + (input >> 3)), static_cast<uint8_t> (1 << (input & 7)) };
}

/** Volume code of mixer input i on mixer output o. */
constexpr uint16_t mixVolumeAddress (int output, int input)
{
    return isMixCrosspoint (output, input) ? static_cast<uint16_t> (REG_MIX_VOLUME + 32 * output + input) : noRegister;
}

/** Volume code of output channel 0..35 (32..35 sit at 548, 549, 556, 557). */
constexpr uint16_t outputVolumeAddress (int channel)
{
    if (channel < 0 || channel >= numOutputChannels)
        return noRegister;
    if (channel < numMixOutputs)
        return static_cast<uint16_t> (REG_OUT_VOLUME + channel);
    constexpr uint16_t high[] = { 548, 549, 556, 557 };
    return high[channel - numMixOutputs];
}

namespace detail
{
    constexpr RegisterBit outputBit (int channel, uint16_t lowBase, uint16_t highRegister)
    {
        if (channel < 0 || channel >= numOutputChannels)
            return {};
        if (channel < numMixOutputs)
            return { static_cast<uint16_t> (lowBase + (channel >> 3)), static_cast<uint8_t> (1 << (channel & 7)) };
        return { highRegister, static_cast<uint8_t> (1 << (channel - numMixOutputs)) };
    }
} // namespace detail

/** Mute of output channel 0..35. */
constexpr RegisterBit outputMuteBit (int channel) { return detail::outputBit (channel, REG_OUT_MUTE, REG_OUT_MUTE_HI); }

/** Dim of output channel 0..35. */
constexpr RegisterBit outputDimBit (int channel) { return detail::outputBit (channel, REG_OUT_DIM, REG_OUT_DIM_HI); }

/** Membership of output pair p in group 0 (A) or 1 (B); the pair counts modulo 8. */
constexpr RegisterBit outputGroupBit (int group, int pair)
{
    if ((group != 0 && group != 1) || pair < 0)
        return {};
    return { static_cast<uint16_t> (REG_OUT_BITS + group), static_cast<uint8_t> (1 << (pair & 7)) };
}

/** The analog level register of an output channel: 4 and 5 the monitor, 2 and 3 the phones. */
constexpr uint16_t analogLevelAddress (int channel)
{
    if (channel == 4 || channel == 5)
        return REG_MONITOR_LEVEL;
    if (channel == 2 || channel == 3)
        return REG_PHONES_LEVEL;
    return noRegister;
}

static_assert (outputVolumeAddress (35) == 557 && outputMuteBit (33).address == REG_OUT_MUTE_HI);
static_assert (mixVolumeAddress (31, 31) == 2047 && mixMuteBit (31, 31).address == 383);
static_assert (rtaBandAddress (1, 29) == 758 && meterAddress (63) == 254);
} // namespace tavo
