#pragma once

#include <cstdint>

/** The check byte that guards device commands 1 and 2. Host and device firmware must agree on
    it: the application's protocol engine and the device simulator both use these constants.

    An 8-bit shift register starts at checkByteStart and takes the bits of the command's low
    nibble and then of the address byte, lowest bit first; for each bit it shifts left by one and,
    when the bit is 1, is exclusive-ored with checkByteFeedback. */
namespace DeviceCommandCheck
{
constexpr uint8_t checkByteStart = 0x5A;
constexpr uint8_t checkByteFeedback = 0x1D;

/** The address byte of command c: the complement of c's low nibble in both nibbles (1 gives EE). */
constexpr uint8_t addressByteFor (uint8_t command)
{
    const uint8_t n = static_cast<uint8_t> (~command & 0x0F);
    return static_cast<uint8_t> ((n << 4) | n);
}

constexpr uint8_t feedBits (uint8_t reg, uint8_t byte)
{
    for (int bit = 0; bit < 8; ++bit)
    {
        const bool in = ((byte >> bit) & 1) != 0;
        reg = static_cast<uint8_t> (reg << 1);
        if (in)
            reg = static_cast<uint8_t> (reg ^ checkByteFeedback);
    }
    return reg;
}

constexpr uint8_t checkByteFor (uint8_t command)
{
    return feedBits (feedBits (checkByteStart, static_cast<uint8_t> (command & 0x0F)), addressByteFor (command));
}

static_assert (addressByteFor (1) == 0xEE && addressByteFor (2) == 0xDD);
} // namespace DeviceCommandCheck
