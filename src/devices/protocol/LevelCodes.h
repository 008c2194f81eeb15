#pragma once

#include <cstdint>

/** Gains and volumes are handled in signed tenths of a dB, -960 meaning off. These are their
    device codes, and the decoding of the 16-bit meter words into the meters' 19-bit scale.
    Every division truncates toward zero, as the device expects. */
namespace tavo
{
constexpr int levelOffTenths = -960;
constexpr int mixGainMaxTenths = 120;
constexpr uint8_t levelCodeOff = 216; // output volume and crosspoint gain: -96 dB, off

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

/** Tenths of a crosspoint gain code read from a device: codes above 216 (a damaged or foreign
    register image) read as off, so that callers never see a level below off. */
constexpr int16_t mixGainTenths (uint8_t code)
{
    return code >= levelCodeOff ? static_cast<int16_t> (levelOffTenths) : volumeCodeTenths (code);
}

/** Tenths of an output volume code read from a device: a boost code (below 24) reads as 0 dB,
    codes above 216 as off. */
constexpr int16_t outputVolumeTenths (uint8_t code)
{
    return code < 24 ? static_cast<int16_t> (0) : mixGainTenths (code);
}

/** Analog monitor and phones level (REG_MONITOR_LEVEL, REG_PHONES_LEVEL): 192 is 0 dB, 0 is -96 dB. */
constexpr uint8_t analogLevelCode (int tenths)
{
    return static_cast<uint8_t> ((clampTenths (tenths, levelOffTenths, 0) / 5 - 64) & 0xFF);
}

constexpr int16_t analogLevelTenths (uint8_t code) { return static_cast<int16_t> (5 * (code - 192)); }

/** An analog level read from a device for display: bytes above 192 (above 0 dB, which the host
    never writes) read as 0 dB. */
constexpr int16_t analogLevelReadTenths (uint8_t code)
{
    return code > 192 ? static_cast<int16_t> (0) : analogLevelTenths (code);
}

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
static_assert (mixGainTenths (216) == -960 && mixGainTenths (255) == -960 && mixGainTenths (0) == 120);
static_assert (outputVolumeTenths (10) == 0 && outputVolumeTenths (230) == -960 && outputVolumeTenths (25) == -5);
static_assert (mixGainCode (150) == 0 && analogLevelCode (0) == 192 && analogLevelCode (-1000) == 0);
} // namespace tavo
