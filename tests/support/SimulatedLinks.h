#pragma once

// Header-only: for test executables that link the device manager and the in-process simulator.

#include "devices/links/pcie/CMixerAPI.h"
#include "devices/manager/LinkFactory.h"
#include "devices/protocol/InMemoryLink.h"
#include "simulator/InProcessTransport.h"
#include "support/HeardOnTheWire.h"

#include <functional>
#include <set>

namespace simlinks
{
/** An in-memory link whose connection i leads to simulated device i. It owns its transport,
    which goes before the link itself, and lists itself with its factory while it lives. */
class SimulatedLink : public InMemoryLink
{
public:
    SimulatedLink (int linkType, const std::vector<tavo::sim::SimulatedDevice*>& devices, std::set<SimulatedLink*>& liveLinks)
        : InMemoryLink ((int) devices.size(), linkType), registry (liveLinks)
    {
        if (! devices.empty())
            transport = std::make_unique<tavo::sim::InProcessTransport> (*this, devices);
        registry.insert (this);
    }

    ~SimulatedLink() override
    {
        registry.erase (this);
        transport.reset();
    }

    void pump()
    {
        if (transport != nullptr)
            transport->pump();
    }

private:
    std::set<SimulatedLink*>& registry;
    std::unique_ptr<tavo::sim::InProcessTransport> transport;
};

/** Hands the device manager in-memory links with the simulated devices listed for each link
    kind, and records what it was asked for. The devices must outlive the links. */
class SimulatedLinkFactory : public LinkFactory
{
public:
    using Devices = std::vector<tavo::sim::SimulatedDevice*>;

    Devices dante, pcie, midiPorts, tcpip;

    /** Replaces the PCIe/Thunderbolt link (a CMidiHal on a virtual mixer driver, say). */
    std::function<std::unique_ptr<CMidiInterface> (const std::vector<uint16_t>&)> makePcie;

    /** Link kinds in the order they were created: "dante", "pcie", "midi", "tcpip". */
    juce::StringArray created;
    std::vector<uint16_t> acceptedIds;
    juce::String tcpipAddress;

    std::unique_ptr<CMidiInterface> createDante() override
    {
        created.add ("dante");
        return std::make_unique<SimulatedLink> (CMidiInterface::interfaceDante, dante, live);
    }

    std::unique_ptr<CMidiInterface> createPcie (const std::vector<uint16_t>& ids) override
    {
        created.add ("pcie");
        acceptedIds = ids;
        if (makePcie)
            return makePcie (ids);
        return std::make_unique<SimulatedLink> (CMidiInterface::interfacePcie, pcie, live);
    }

    std::unique_ptr<CMidiInterface> createMidiPorts() override
    {
        created.add ("midi");
        return std::make_unique<SimulatedLink> (CMidiInterface::interfaceMidi, midiPorts, live);
    }

    std::unique_ptr<CMidiInterface> createTcpip (const juce::String& fixedAddress) override
    {
        created.add ("tcpip");
        tcpipAddress = fixedAddress;
        return std::make_unique<SimulatedLink> (CMidiInterface::interfaceTcpip, tcpip, live);
    }

    std::unique_ptr<CMixerAPI> createMixerApi() override { return {}; }

    /** Lets time pass for the devices behind every open link. */
    void pump()
    {
        for (auto* link : live)
            link->pump();
    }

    /** The open link of a kind, or nullptr. */
    SimulatedLink* liveLink (int type) const
    {
        for (auto* link : live)
            if (link->GetInterfaceType() == type)
                return link;
        return nullptr;
    }

private:
    std::set<SimulatedLink*> live;
};
} // namespace simlinks
