#pragma once

#include "devices/links/pcie/CMixerAPI.h"

#include <cstdint>

class CMidiHal;
class CMidiInterface;

namespace tavo
{
/** The mixer-driver card behind one connection of the PCIe/Thunderbolt link: the one way from a
    device's link to the driver. Any other link gives no card, also one that reports the PCIe
    type number (the in-memory links of tests do). */
struct PcieCard
{
    /** The card behind connection `index` of the link; an empty one unless the link is the
        PCIe/Thunderbolt link. */
    static PcieCard of (CMidiInterface* link, uint16_t index);

    CMidiHal* link = nullptr;   // nullptr: not on the PCIe/Thunderbolt link
    CMixerAPI* mixer = nullptr; // nullptr: no card, or the driver is not open
    int card = -1;

    /** A control of the card's line (or of another line of the card); false without a driver or
        when the driver does not answer. */
    bool read (int control, uint32_t& value, int line = CMixerAPI::lineCard) const;

    /** Sets a control of the card's line; nothing without a driver. */
    void write (int control, uint32_t value) const;
};
} // namespace tavo
