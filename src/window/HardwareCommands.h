#pragma once

#include "devices/protocol/HardwareMenuCodes.h"

class CMixerAPI;

/** The rules of the hardware commands of the main menu: output groups and converter filters (the
    register fields, from the device layer) and whether the driver offers its payload sizes. */
namespace HardwareCommands
{
using tavo::adcFilter;
using tavo::dacFilter;
using tavo::groupABTicked;
using tavo::groupATicked;
using tavo::toggledGroupA;
using tavo::toggledGroupAB;
using tavo::withAdcFilter;
using tavo::withDacFilter;

/** Whether the driver offers the "Hardware Payload Size" sub-menu for this card (see
    tavo::offersPayloadSize); false when the driver does not answer. */
bool payloadGatePasses (CMixerAPI& mixer, int card);
} // namespace HardwareCommands
