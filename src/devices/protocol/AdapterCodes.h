#pragma once

#include <cstdint>

/** The adapter panel's registers: the digital I/O byte REG_DIGITAL_IO (bits 7..4 reserved and kept
    clear) and the clock lock state and ADAT presence in REG_ADAPTER_FLAGS. */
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

/** REG_ADAPTER_FLAGS bit 7: the optical input carries ADAT, so it cannot be the digital input. */
constexpr uint8_t adapterFlagOpticalInIsAdat = 0x80;

/** Whether the adapter panel offers this digital-in source on a device in this state. */
constexpr bool isSelectableDigitalIn (int input, bool opticalInputCarriesAdat)
{
    return input >= digitalInAes && input <= digitalInSpdifOptical && ! (input == digitalInSpdifOptical && opticalInputCarriesAdat);
}

/** The register value to write for a digital I/O value from outside (a scene): the converter and
    optical-out bits as asked, reserved bits clear, and the digital-in source as asked only when the
    panel could have chosen it, otherwise the current one. */
constexpr uint8_t acceptedDigitalIo (uint8_t requested, uint8_t current, bool opticalInputCarriesAdat)
{
    const auto kept = isSelectableDigitalIn (digitalInputOf (requested), opticalInputCarriesAdat) ? requested : current;
    return withDigitalInput (withOpticalOutAdat (withSrcMode (0, srcModeOf (requested)), opticalOutIsAdat (requested)), digitalInputOf (kept));
}

static_assert (acceptedDigitalIo (0xE7, 0x01, false) == 0x05 && acceptedDigitalIo (0x0E, 0x00, true) == 0x0C
               && acceptedDigitalIo (0x0A, 0x01, false) == 0x0A);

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
    s.adatIn = (flags & adapterFlagOpticalInIsAdat) != 0;
    return s;
}

static_assert (withDigitalInput (0xFF, 2) == 0xFE && withOpticalOutAdat (0x00, true) == 0x08
               && adapterStatusOf (0x24).lockProgress == 4 && ! withSrcMode (0x04, false));
} // namespace tavo
