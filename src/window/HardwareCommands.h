#pragma once

#include <juce_core/juce_core.h>

class CMidiDevice;
class CMixerAPI;

/** The rules of the hardware commands of the main menu: output groups, converter filters and the
    driver's buffer and payload sizes. Pure functions over the values the device and the mixer
    driver report, so that the menu, its ticks and the actions share one definition. */
namespace HardwareCommands
{
/** Ticks of "Group A enable" and "Group A+B enable" for the output group flags. */
bool groupATicked (juce::uint8 groups);
bool groupABTicked (juce::uint8 groups);

/** The output group flags after the item is chosen. */
juce::uint8 toggledGroupA (juce::uint8 groups);
juce::uint8 toggledGroupAB (juce::uint8 groups);

/** The converter filter fields: ADC in bits 0-2, DAC in bits 3-5. */
inline int adcFilter (juce::uint8 filters) { return filters & 7; }
inline int dacFilter (juce::uint8 filters) { return (filters >> 3) & 7; }

/** The filters after choosing filter k; bits 6 and 7 are written as 0. */
inline juce::uint8 withAdcFilter (juce::uint8 filters, int k) { return (juce::uint8) (dacFilter (filters) * 8 + (k & 7)); }
inline juce::uint8 withDacFilter (juce::uint8 filters, int k) { return (juce::uint8) ((k & 7) * 8 + adcFilter (filters)); }

/** Whether the driver offers the "Hardware Payload Size" sub-menu for this adapter: by the
    adapter's model code and its firmware revision (control 242 of line 48, low byte). */
bool payloadGatePasses (juce::uint16 modelCode, juce::uint32 firmwareRevision);
bool payloadGatePasses (CMixerAPI& mixer, int card);

} // namespace HardwareCommands
