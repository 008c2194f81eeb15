/*
 * Asks the driver for a card's firmware revision and kind, and leaves the decision on payload
 * sizes to the device layer's rule.
 */
#include "window/HardwareCommands.h"

#include "devices/links/pcie/CMixerAPI.h"
#include "devices/protocol/CardCodes.h"

namespace HardwareCommands
{
bool payloadGatePasses (CMixerAPI& mixer, int card)
{
    juce::uint32 revision = 0;
    // Any result but 0 is a failure, and the revision is then not used.
    if (mixer.GetControl (card, CMixerAPI::lineCard, CMixerAPI::controlFirmware, revision) != 0)
        return false;
    return tavo::offersPayloadSize (mixer.GetCardKind (card), revision);
}
} // namespace HardwareCommands
