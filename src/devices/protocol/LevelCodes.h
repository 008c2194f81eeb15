#pragma once

#include <cstdint>

/** Gains and volumes are handled in signed tenths of a dB, -960 meaning off. These are their
    device codes, and the decoding of the 16-bit meter words into the meters' 19-bit scale.
    Every division truncates toward zero, as the device expects. */
namespace tavo
{
constexpr int levelOffTenths = -960;
constexpr int mixGainMaxTenths = 120;

constexpr int clampTenths (int tenths, int lowest, int highest)
{
    return tenths < lowest ? lowest : (tenths > highest ? highest : tenths);
}

/** Output volume (REG_OUT_VOLUME): 24 is 0 dB, each step 0.5 dB down, 216 off. */
constexpr uint8_t outputVolumeCode (int tenths)
{
    return static_cast<uint8_t> (24 - clampTenths (tenths, levelOffTenths, 0) / 5);
}

/** Crosspoint gain (REG_MIX_VOLUME): as the output volume, with up to +12 dB of boost (code 0). */
constexpr uint8_t mixGainCode (int tenths)
{
    return static_cast<uint8_t> (24 - clampTenths (tenths, levelOffTenths, mixGainMaxTenths) / 5);
}

/** Tenths of a dB of an output volume or crosspoint gain code. */
constexpr int16_t volumeCodeTenths (uint8_t code) { return static_cast<int16_t> (120 - 5 * code); }

/** Analog monitor and phones level (REG_MONITOR_LEVEL, REG_PHONES_LEVEL): 192 is 0 dB, 0 is -96 dB. */
constexpr uint8_t analogLevelCode (int tenths)
{
    return static_cast<uint8_t> ((clampTenths (tenths, levelOffTenths, 0) / 5 - 64) & 0xFF);
}

constexpr int16_t analogLevelTenths (uint8_t code) { return static_cast<int16_t> (5 * (code - 192)); }

/** Full scale of the meters' 19-bit level. */
constexpr uint32_t meterFullScale = 0x7FFFF;

/** The 19-bit peak level of a meter word (low and high register). The word's 15-bit level has
    0x4000 as full scale; anything at or above it reads as full scale. */
constexpr uint32_t meterLevel (uint8_t low, uint8_t high)
{
    const uint32_t raw = (static_cast<uint32_t> (high) << 13) | (static_cast<uint32_t> (low) << 5);
    if ((raw & 0xFFFFF) >= 0x80000)
        return meterFullScale;
    return raw & meterFullScale;
}

/** The overload flag of a meter word: bit 7 of its high register. */
constexpr bool meterClipped (uint8_t high) { return (high & 0x80) != 0; }

static_assert (outputVolumeCode (0) == 24 && outputVolumeCode (-960) == 216);
static_assert (mixGainCode (150) == 0 && analogLevelCode (0) == 192 && analogLevelCode (-1000) == 0);
} // namespace tavo
