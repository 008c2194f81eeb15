#pragma once

#include <cstdint>

/** The adapter panel's registers: the digital I/O byte REG_DIGITAL_IO and the clock lock state
    and ADAT presence in REG_ADAPTER_FLAGS. */
namespace tavo
{
/** Digital input sources, REG_DIGITAL_IO bits 1..0 (3 names none). */
enum DigitalInput : uint8_t
{
    digitalInAes = 0,
    digitalInSpdifCoax = 1,
    digitalInSpdifOptical = 2
};

constexpr uint8_t digitalInputOf (uint8_t io) { return io & 3; }
constexpr uint8_t withDigitalInput (uint8_t io, int input) { return static_cast<uint8_t> ((io & 0xFC) | (input & 3)); }

/** The sample-rate converter on the digital input, bit 2. */
constexpr bool srcModeOf (uint8_t io) { return (io & 0x04) != 0; }
constexpr uint8_t withSrcMode (uint8_t io, bool on) { return static_cast<uint8_t> ((io & ~0x04) | (on ? 0x04 : 0)); }

/** The optical output carries ADAT (else S/PDIF), bit 3. */
constexpr bool opticalOutIsAdat (uint8_t io) { return (io & 0x08) != 0; }
constexpr uint8_t withOpticalOutAdat (uint8_t io, bool adat) { return static_cast<uint8_t> ((io & 0xF7) | (adat ? 0x08 : 0)); }

/** What REG_ADAPTER_FLAGS says about the clock and the optical input. */
struct AdapterStatus
{
    uint8_t raw = 0;
    bool locked = false;        // bit 0
    bool outOfRange = false;    // bit 1
    int lockProgress = 0;       // 1..4 from the highest of bits 2..5 while locking, else 0
    bool adatIn = false;        // bit 7: the optical input carries ADAT
};

constexpr AdapterStatus adapterStatusOf (uint8_t flags)
{
    AdapterStatus s;
    s.raw = flags;
    s.locked = (flags & 0x01) != 0;
    s.outOfRange = (flags & 0x02) != 0;
    for (int bit = 5; bit >= 2; --bit)
        if ((flags & (1 << bit)) != 0)
        {
            s.lockProgress = bit - 1;
            break;
        }
    s.adatIn = (flags & 0x80) != 0;
    return s;
}

static_assert (withDigitalInput (0xFF, 2) == 0xFE && withOpticalOutAdat (0x00, true) == 0x08
               && adapterStatusOf (0x24).lockProgress == 4 && ! withSrcMode (0x04, false));
} // namespace tavo
