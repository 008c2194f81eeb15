/*
 * Builds the link objects behind the LinkFactory interface: each create call makes a new object
 * that the caller owns, and the factory keeps no state between calls.
 */
#include "app/links/SystemLinkFactory.h"

#include "devices/links/dante/CMidiDante.h"
#include "devices/links/midi/CMidiPort.h"
#include "devices/links/pcie/CMidiHal.h"
#include "devices/links/pcie/CMixerAPI.h"
#include "devices/links/tcpip/CMidiTCPIP.h"

namespace
{
class SystemLinkFactory : public LinkFactory
{
public:
    std::unique_ptr<CMidiInterface> createDante() override { return std::make_unique<CMidiDante>(); }

    std::unique_ptr<CMidiInterface> createPcie (const std::vector<uint16_t>& acceptedIds) override
    {
        return std::make_unique<CMidiHal> (acceptedIds);
    }

    std::unique_ptr<CMidiInterface> createMidiPorts() override { return std::make_unique<CMidiPort>(); }

    std::unique_ptr<CMidiInterface> createTcpip (const juce::String& fixedAddress) override
    {
        return std::make_unique<CMidiTCPIP> (fixedAddress);
    }

    bool discoversInBackground() const override { return true; }

    std::unique_ptr<CMixerAPI> createMixerApi() override
    {
        auto mixer = std::make_unique<CMixerAPI>();
        // Nothing from OpenDriver is looked at here, so the caller gets a mixer object whether or
        // not the driver opened and cannot take a non-null pointer as proof that it did.
        mixer->OpenDriver(); // a missing driver is noticed by the commands that need it
        return mixer;
    }
};
} // namespace

std::unique_ptr<LinkFactory> createSystemLinkFactory()
{
    return std::make_unique<SystemLinkFactory>();
}
