#include "devices/manager/CMidiConnections.h"

#include "devices/protocol/CMidiDevice.h"

CMidiConnections::~CMidiConnections()
{
    waitForDiscovery(); // the links go with this object
}

void CMidiConnections::open (juce::uint8 mask,
                             std::vector<std::unique_ptr<CMidiDevice>>& devices,
                             const std::vector<uint16_t>& acceptedIds,
                             const juce::String& tcpipAddress)
{
    beginOpen (mask, acceptedIds, tcpipAddress);
    finishOpen (devices);
}

void CMidiConnections::beginOpen (juce::uint8 mask, const std::vector<uint16_t>& acceptedIds, const juce::String& tcpipAddress)
{
    const bool background = links.discoversInBackground();

    if ((mask & danteBit) != 0 && dante == nullptr)
        begin (dante, background, [this] { return links.createDante(); });

    if ((mask & pcieBit) != 0 && hal == nullptr)
        begin (hal, false, [this, acceptedIds] { return links.createPcie (acceptedIds); });

    if ((mask & midiPortsBit) != 0 && midiPorts == nullptr)
        begin (midiPorts, false, [this]
        {
            auto link = links.createMidiPorts();
            if (link != nullptr)
                link->SetDeviceName ("Tavo");
            return link;
        });

    if ((mask & tcpipBit) != 0 && tcpip == nullptr)
        begin (tcpip, background, [this, tcpipAddress]
        {
            auto link = links.createTcpip (tcpipAddress); // its first connection attempt
            if (link != nullptr)
                link->SetDeviceName ("Tavo");
            return link;
        });
}

void CMidiConnections::begin (std::unique_ptr<CMidiInterface>& slot, bool inBackground,
                              std::function<std::unique_ptr<CMidiInterface>()> create)
{
    Pending pending;
    pending.slot = &slot;
    pending.discovery = std::make_unique<Discovery>();
    auto* discovery = pending.discovery.get();
    if (inBackground)
    {
        // The link is made and discovers on the thread; nothing else reaches it until finishOpen.
        discovery->thread = std::thread ([discovery, make = std::move (create)]
        {
            discovery->link = make();
            if (discovery->link != nullptr)
                discovery->count = discovery->link->GetNumberOfConnections();
            discovery->done = true;
        });
    }
    else
    {
        // Made and discovered when the scan finishes, in the order of the links.
        discovery->createLater = std::move (create);
        discovery->done = true;
    }
    opening.push_back (std::move (pending));
}

bool CMidiConnections::isDiscovering() const
{
    for (const auto& pending : opening)
        if (! pending.discovery->done)
            return true;
    return false;
}

void CMidiConnections::waitForDiscovery()
{
    for (auto& pending : opening)
        if (pending.discovery->thread.joinable())
            pending.discovery->thread.join();
}

void CMidiConnections::finishOpen (std::vector<std::unique_ptr<CMidiDevice>>& devices)
{
    waitForDiscovery();

    // In the order the links were begun, each link's devices before the next link discovers.
    auto begun = std::move (opening);
    opening.clear();
    for (auto& pending : begun)
    {
        auto& discovery = *pending.discovery;
        *pending.slot = discovery.createLater != nullptr ? discovery.createLater() : std::move (discovery.link);
        if (*pending.slot == nullptr)
            continue;
        const auto count = discovery.createLater != nullptr ? (*pending.slot)->GetNumberOfConnections() : discovery.count;
        addDevices (*pending.slot, count, devices, pending.slot != &dante);
    }
}

void CMidiConnections::addDevices (std::unique_ptr<CMidiInterface>& link, uint16_t count,
                                   std::vector<std::unique_ptr<CMidiDevice>>& devices,
                                   bool keepFailed)
{
    if (count == 0)
    {
        link.reset();
        return;
    }

    for (uint16_t index = 0; index < count; ++index)
    {
        auto device = std::make_unique<CMidiDevice>();
        const bool opened = device->Open (link.get(), index);
        if (opened || keepFailed)
            devices.push_back (std::move (device));
    }
}
