#pragma once

#include <cstdint>

/** The registers the hardware menu changes: the output group flags REG_OUTPUT_GROUPS (bit 0 group
    A enabled, bit 1 groups A and B enabled) and the converter filters REG_FILTERS (bits 2..0 the
    ADC filter, bits 5..3 the DAC filter, bits 7..6 written as 0). */
namespace tavo
{
constexpr uint8_t groupAEnabledBit = 0x01;
constexpr uint8_t groupsABEnabledBit = 0x02;

/** Ticks of "Group A enable" and "Group A+B enable". */
constexpr bool groupABTicked (uint8_t groups) { return (groups & groupsABEnabledBit) != 0; }
constexpr bool groupATicked (uint8_t groups) { return ! groupABTicked (groups) && (groups & groupAEnabledBit) != 0; }

/** The group flags after the item is chosen. Turning A+B off keeps bit 0, so group A stays enabled. */
constexpr uint8_t toggledGroupA (uint8_t groups)
{
    return groupATicked (groups) ? static_cast<uint8_t> (groups & ~(groupAEnabledBit | groupsABEnabledBit))
                                 : static_cast<uint8_t> ((groups & ~groupsABEnabledBit) | groupAEnabledBit);
}

constexpr uint8_t toggledGroupAB (uint8_t groups)
{
    return groupABTicked (groups) ? static_cast<uint8_t> (groups & ~groupsABEnabledBit)
                                  : static_cast<uint8_t> (groups | groupAEnabledBit | groupsABEnabledBit);
}

/** The converter filters by index, as the hardware menu names them. */
constexpr int numFilters = 8;
constexpr const char* filterNames[numFilters] = {
    "Minimum Phase",
    "Linear Phase - Apodizing",
    "Linear Phase - Fast Rolloff",
    "Linear Phase - Fast Rolloff - Low Ripple",
    "Linear Phase - Slow Rolloff",
    "Minimum Phase - Fast Rolloff",
    "Minimum Phase - Slow Rolloff",
    "Minimum Phase - Slow Rolloff - Low Dispersion"
};

constexpr int adcFilter (uint8_t filters) { return filters & 7; }
constexpr int dacFilter (uint8_t filters) { return (filters >> 3) & 7; }

/** The filters after choosing filter k (0..7). */
constexpr uint8_t withAdcFilter (uint8_t filters, int k) { return static_cast<uint8_t> (dacFilter (filters) * 8 + (k & 7)); }
constexpr uint8_t withDacFilter (uint8_t filters, int k) { return static_cast<uint8_t> ((k & 7) * 8 + adcFilter (filters)); }
} // namespace tavo
