#include "devices/manager/CMidiConnections.h"

#include "devices/protocol/CMidiDevice.h"

void CMidiConnections::open (juce::uint8 mask,
                             std::vector<std::unique_ptr<CMidiDevice>>& devices,
                             const std::vector<uint16_t>& acceptedIds,
                             const juce::String& tcpipAddress)
{
    if ((mask & danteBit) != 0 && dante == nullptr)
    {
        dante = links.createDante();
        addDevices (dante, devices, false);
    }

    if ((mask & pcieBit) != 0 && hal == nullptr)
    {
        hal = links.createPcie (acceptedIds);
        addDevices (hal, devices, true);
    }

    if ((mask & midiPortsBit) != 0 && midiPorts == nullptr)
    {
        midiPorts = links.createMidiPorts();
        if (midiPorts != nullptr)
            midiPorts->SetDeviceName ("Tavo");
        addDevices (midiPorts, devices, true);
    }

    if ((mask & tcpipBit) != 0 && tcpip == nullptr)
    {
        tcpip = links.createTcpip (tcpipAddress);
        if (tcpip != nullptr)
            tcpip->SetDeviceName ("Tavo");
        addDevices (tcpip, devices, true);
    }
}

void CMidiConnections::addDevices (std::unique_ptr<CMidiInterface>& link,
                                   std::vector<std::unique_ptr<CMidiDevice>>& devices,
                                   bool keepFailed)
{
    if (link == nullptr)
        return;

    const auto count = link->GetNumberOfConnections();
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
