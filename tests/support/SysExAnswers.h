#pragma once

#include <cstdint>
#include <vector>

/** Read answers as a device sends them, built independently of the engine's own code so that the
    two cannot share a mistake. Used by the protocol tests, the benchmarks and the fuzz corpus. */
namespace tavo::testing
{
/** Register bytes as one bit stream, most significant bit first, seven bits per data byte; the
    last data byte is padded with zero bits. */
inline std::vector<uint8_t> packSevenBit (const std::vector<uint8_t>& values)
{
    std::vector<uint8_t> out;
    uint32_t pending = 0;
    int bits = 0;
    for (auto v : values)
    {
        pending = (pending << 8) | v;
        bits += 8;
        while (bits >= 7)
        {
            bits -= 7;
            out.push_back ((uint8_t) ((pending >> bits) & 0x7F));
        }
        pending &= (1u << bits) - 1;
    }
    if (bits > 0)
        out.push_back ((uint8_t) ((pending << (7 - bits)) & 0x7F));
    return out;
}

/** A read answer carrying values for registers start, start + 1, ... The short form carries
    addresses 0..511 and up to 256 values; the long form any 16-bit address and count. */
inline std::vector<uint8_t> makeAnswer (uint16_t start, const std::vector<uint8_t>& values, bool longForm)
{
    const auto count = (uint16_t) (values.size() - 1);
    std::vector<uint8_t> m { 0xF0, 0x00, 0x01, 0x54 };
    if (longForm)
    {
        m.push_back (0x77);
        m.push_back ((uint8_t) (start >> 9));
        m.push_back ((uint8_t) ((start >> 2) & 0x7F));
        m.push_back ((uint8_t) (((start & 3) << 5) | (count >> 11)));
        m.push_back ((uint8_t) ((count >> 4) & 0x7F));
        m.push_back ((uint8_t) ((count & 0x0F) << 3));
    }
    else
    {
        m.push_back ((uint8_t) (0x70 | ((start >> 5) & 7)));
        m.push_back ((uint8_t) (((start & 0x1F) << 2) | ((count >> 6) & 3)));
        m.push_back ((uint8_t) (((count & 0x3F) << 1) | ((start >> 8) & 1)));
    }
    const auto data = packSevenBit (values);
    m.insert (m.end(), data.begin(), data.end());
    m.push_back (0xF7);
    return m;
}

/** n register values that differ from each other and from a zeroed image. */
inline std::vector<uint8_t> patternValues (int n, uint8_t seed = 1)
{
    std::vector<uint8_t> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (uint8_t) (seed + 37 * i) == 0 ? 0x55 : (uint8_t) (seed + 37 * i);
    return v;
}

/** The meter blocks a device sends on its own: 128 registers from 128 onwards, long form. */
inline std::vector<uint8_t> makeMeterAnswer (uint8_t seed)
{
    return makeAnswer (128, patternValues (128, seed), true);
}
/** The answer to a read of registers 1..127 from a Tavo of board revision 4 with the phones
    output, the status the benchmarks start their converter from. */
inline std::vector<uint8_t> makeBoard4StatusAnswer()
{
    std::vector<uint8_t> status (127, 0);
    status[0] = 49;     // register 1: a Tavo
    status[10] = 0x40;  // register 11: board revision 4
    status[124] = 0x04; // register 125: phones present
    return makeAnswer (1, status, false);
}
} // namespace tavo::testing
