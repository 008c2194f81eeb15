#pragma once

#include <cstdint>

/** The digital I/O settings in REG_DIGITAL_IO: bits 1..0 the digital-in source (0 AES, 1 S/PDIF
    coax, 2 S/PDIF optical; 3 names no input), bit 2 the sample-rate converter, bit 3 the optical
    output carries ADAT; bits 7..4 are reserved and kept clear. */
namespace tavo
{
constexpr uint8_t digitalInMask = 0x03;
constexpr uint8_t digitalInOptical = 2;
constexpr uint8_t digitalIoSrcBit = 0x04;
constexpr uint8_t digitalIoOpticalAdatBit = 0x08;

/** REG_ADAPTER_FLAGS bit 7: the optical input carries ADAT, so it cannot be the digital input. */
constexpr uint8_t adapterFlagOpticalInIsAdat = 0x80;

/** Whether the adapter panel offers this digital-in source on a device in this state. */
constexpr bool isSelectableDigitalIn (int source, bool opticalInputCarriesAdat)
{
    return source >= 0 && source <= digitalInOptical && ! (source == digitalInOptical && opticalInputCarriesAdat);
}

/** The register value to write for a digital I/O value from outside (a scene): the converter and
    optical-out bits as asked, reserved bits clear, and the digital-in source as asked only when the
    panel could have chosen it, otherwise the current one. */
constexpr uint8_t acceptedDigitalIo (uint8_t requested, uint8_t current, bool opticalInputCarriesAdat)
{
    const int source = requested & digitalInMask;
    const auto kept = isSelectableDigitalIn (source, opticalInputCarriesAdat) ? requested : current;
    return static_cast<uint8_t> ((requested & (digitalIoSrcBit | digitalIoOpticalAdatBit)) | (kept & digitalInMask));
}

static_assert (acceptedDigitalIo (0xE7, 0x01, false) == 0x05 && acceptedDigitalIo (0x0E, 0x00, true) == 0x0C
               && acceptedDigitalIo (0x0A, 0x01, false) == 0x0A);
} // namespace tavo
