#pragma once

#include "devices/protocol/RegisterMap.h"

#include <cstddef>
#include <cstdint>

/** Card kinds as the mixer driver reports them for each card it serves. For a Thunderbolt card
    the low byte is its XBay kind and the high byte the model of the converter behind it (0 when
    none answers); PCIe cards report a kind of their own in the low byte. */
namespace tavo
{
constexpr uint16_t cardKind (uint8_t card, uint8_t converterModel = 0)
{
    return static_cast<uint16_t> (converterModel << 8 | card);
}

/** By the low byte alone, whatever the converter behind. */
constexpr bool isThunderboltCard (uint32_t kind)
{
    return (kind & 0xFF) == xbayThunderbolt || (kind & 0xFF) == xbayThunderbolt3;
}

namespace detail
{
    template <size_t n>
    constexpr bool isOneOf (uint32_t kind, const uint16_t (&kinds)[n])
    {
        for (auto k : kinds)
            if (k == kind)
                return true;
        return false;
    }
} // namespace detail

/** The most channels a card carries: 16 for the smaller PCIe cards and the Thunderbolt cards of a
    Zenith 8 or a Tavo, else 32. */
constexpr int maxCardChannels (uint16_t kind)
{
    constexpr uint16_t sixteen[] = { 51, 52, 53, 97, cardKind (xbayThunderbolt, modelZenith8),
                                     cardKind (xbayThunderbolt, modelTavo), cardKind (xbayThunderbolt3, modelTavo) };
    return detail::isOneOf (kind, sixteen) ? 16 : 32;
}

/** The card's firmware word (control 242 of line 48): the low byte the major, the next two
    bytes the minor. */
struct CardFirmware
{
    uint32_t major, minor;
};

constexpr CardFirmware cardFirmwareOf (uint32_t firmware) { return { firmware & 0xFF, (firmware >> 8) & 0xFFFF }; }

/** Whether the card's firmware takes a configuration word (control 254 of line 48): Thunderbolt
    cards, PCIe cards 51..53, and PCIe cards 40, 41 and 48 from firmware 12.11. */
constexpr bool takesCardSetting (uint32_t kind, uint32_t firmware)
{
    const auto [major, minor] = cardFirmwareOf (firmware);
    const bool newEnough = (major == 12 && minor >= 11) || major >= 13;
    constexpr uint16_t withNewFirmware[] = { 40, 41, 48 };
    constexpr uint16_t always[] = { 51, 52, 53 };
    return (detail::isOneOf (kind, withNewFirmware) && newEnough) || isThunderboltCard (kind) || detail::isOneOf (kind, always);
}

/** Whether the converter behind a card can be asked to show itself: a Zenith behind a Thunderbolt
    card, or behind a PCIe card 40, 41 or 48 when that card's converter line reports a Zenith
    (converterKind, control 240 of line 50; read only for those cards). */
constexpr bool asksConverterKindToIdentify (uint16_t kind)
{
    constexpr uint16_t pcie[] = { 40, 41, 48 };
    return detail::isOneOf (kind, pcie);
}

constexpr bool canIdentify (uint16_t kind, uint32_t converterKind)
{
    if (asksConverterKindToIdentify (kind))
        return converterKind == modelZenith16 || converterKind == modelZenith8 || converterKind == modelZenithN;
    constexpr uint16_t zeniths[] = { cardKind (xbayThunderbolt, modelZenith16), cardKind (xbayThunderbolt, modelZenith8),
                                     cardKind (xbayThunderbolt, modelZenithN) };
    return detail::isOneOf (kind, zeniths);
}

/** The configuration word a card keeps in the driver (control 254 of line 48), field by field;
    noCardSetting when the driver holds none. */
constexpr uint32_t noCardSetting = 0xFFFFFFFF;

struct CardSetting
{
    uint8_t order = 0;             // bits 7..0: the card's position 0..7
    uint8_t channelMode = 0;       // bits 15..8
    uint8_t deviceChannelCode = 0; // bits 19..16: eightDeviceChannels (bit 17) or 0
    uint8_t fixedMode = 0;         // bits 23..20: channelModeFixed (bit 20) unless the card chooses it
    uint8_t upperBits = 0;         // bits 30..28, written back as read
};

constexpr uint8_t eightDeviceChannels = 2; // deviceChannelCode
constexpr uint8_t channelModeFixed = 1;    // fixedMode

constexpr CardSetting cardSettingOf (uint32_t word)
{
    return { static_cast<uint8_t> (word & 0xFF), static_cast<uint8_t> ((word >> 8) & 0xFF), static_cast<uint8_t> ((word >> 16) & 0xF),
             static_cast<uint8_t> ((word >> 20) & 0xF), static_cast<uint8_t> ((word >> 28) & 0x7) };
}

/** Bits 27..24 and 31 are written as 0. */
constexpr uint32_t cardSettingWord (const CardSetting& s)
{
    return static_cast<uint32_t> (s.order) | static_cast<uint32_t> (s.channelMode) << 8 | static_cast<uint32_t> (s.deviceChannelCode & 0xF) << 16
         | static_cast<uint32_t> (s.fixedMode & 0xF) << 20 | static_cast<uint32_t> (s.upperBits & 0x7) << 28;
}

/** Whether the driver offers the "Hardware Payload Size" sub-menu for a card: by its kind and the
    low byte of its firmware revision (control 242 of line 48). */
constexpr bool offersPayloadSize (uint16_t kind, uint32_t firmwareRevision)
{
    struct Gate
    {
        uint16_t kind;
        uint8_t minRevision;
    };
    constexpr Gate gates[] = {
        { cardKind (xbayThunderbolt3), 0 },
        { cardKind (xbayThunderbolt3, modelTavo), 0 },
        { cardKind (xbayThunderbolt3, modelZenithN), 0 },
        { cardKind (xbayThunderbolt), 6 },
        { cardKind (xbayThunderbolt, modelZenith16), 6 },
        { cardKind (xbayThunderbolt, modelZenith8), 6 },
        { cardKind (xbayThunderbolt, modelTavo), 6 },
        { cardKind (xbayThunderbolt, modelZenithN), 6 },
        { 40, 14 }, // PCIe cards
        { 41, 14 },
        { 48, 14 },
        { 51, 2 },
        { 52, 2 },
    };
    for (const auto& g : gates)
        if (g.kind == kind)
            return (firmwareRevision & 0xFF) >= g.minRevision;
    return false;
}

static_assert (maxCardChannels (10004) == 16 && maxCardChannels (9748) == 32 && canIdentify (24596, 0) && canIdentify (41, 0x27)
               && ! canIdentify (41, 0) && ! takesCardSetting (40, 0x0A0C) && takesCardSetting (40, 0x0B0C));
static_assert (cardKind (xbayThunderbolt3, modelTavo) == 0x3116 && cardKind (xbayThunderbolt, modelZenith16) == 0x2614);
} // namespace tavo
