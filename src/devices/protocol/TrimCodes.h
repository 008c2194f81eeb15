#pragma once

#include <cstdint>

/** The analog trims in REG_TRIM: bits 3..0 the line-in code, bits 7..4 the line-out code.
    Trim index 0..7: "+24dBu", "+22dBu", "+20dBu", "+18dBu", "+6dBV", "+4dBV", "+2dBV", "+0dBV".
    An index outside 0..7 is written as code 0; codes without an index read back as index 2. */
namespace tavo
{
constexpr int numTrims = 8;

constexpr uint8_t lineInTrimCode (int index)
{
    constexpr uint8_t codes[numTrims] = { 7, 6, 5, 4, 0, 10, 9, 8 };
    return index >= 0 && index < numTrims ? codes[index] : 0;
}

constexpr uint8_t lineOutTrimCode (int index)
{
    return index >= 0 && index < numTrims ? static_cast<uint8_t> (index) : 0;
}

constexpr int lineInTrimIndex (uint8_t trimRegister)
{
    const int code = trimRegister & 0x0F;
    for (int i = 0; i < numTrims; ++i)
        if (lineInTrimCode (i) == code)
            return i;
    return 2;
}

constexpr int lineOutTrimIndex (uint8_t trimRegister)
{
    return (trimRegister & 0x80) != 0 ? 2 : (trimRegister >> 4) & 7;
}

constexpr uint8_t withLineInTrim (uint8_t trimRegister, int index)
{
    return static_cast<uint8_t> ((trimRegister & 0xF0) | lineInTrimCode (index));
}

constexpr uint8_t withLineOutTrim (uint8_t trimRegister, int index)
{
    return static_cast<uint8_t> ((trimRegister & 0x0F) | (lineOutTrimCode (index) << 4));
}

static_assert (lineInTrimIndex (withLineInTrim (0xA0, 5)) == 5 && lineOutTrimIndex (withLineOutTrim (0x07, 7)) == 7);
} // namespace tavo
