#include "window/HardwareCommands.h"

#include "devices/links/pcie/CMixerAPI.h"

namespace HardwareCommands
{
bool groupABTicked (juce::uint8 groups) { return (groups & 2) != 0; }

bool groupATicked (juce::uint8 groups) { return ! groupABTicked (groups) && (groups & 1) != 0; }

juce::uint8 toggledGroupA (juce::uint8 groups)
{
    return groupATicked (groups) ? (juce::uint8) (groups & ~3) : (juce::uint8) ((groups & ~2) | 1);
}

juce::uint8 toggledGroupAB (juce::uint8 groups)
{
    // Turning A+B off keeps bit 0, so group A stays enabled.
    return groupABTicked (groups) ? (juce::uint8) (groups & ~2) : (juce::uint8) (groups | 3);
}

bool payloadGatePasses (juce::uint16 modelCode, juce::uint32 firmwareRevision)
{
    const auto revision = firmwareRevision & 0xFF;
    switch (modelCode)
    {
        case 0x0016:
        case 0x3116:
        case 0x6016:
            return true;
        case 0x0014:
        case 0x2614:
        case 0x2714:
        case 0x3114:
        case 0x6014:
            return revision >= 6;
        case 0x0028:
        case 0x0029:
        case 0x0030:
            return revision >= 14;
        case 0x0033:
        case 0x0034:
            return revision >= 2;
        default:
            return false;
    }
}

bool payloadGatePasses (CMixerAPI& mixer, int card)
{
    juce::uint32 revision = 0;
    if (mixer.GetControl (card, CMixerAPI::lineCard, CMixerAPI::controlFirmware, revision) != 0)
        return false;
    return payloadGatePasses (mixer.GetCardKind (card), revision);
}
} // namespace HardwareCommands
