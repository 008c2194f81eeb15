#pragma once

#include "devices/manager/LinkFactory.h"

#include <memory>
#include <vector>

class CMidiDevice;

/** The open links of the last scan, at most one of each kind. Destroying the set destroys
    its links; every device of a link must be gone before. */
class CMidiConnections
{
public:
    /** Bits of the link mask ("ValidConnections"). */
    enum LinkBit : juce::uint8
    {
        pcieBit = 0x02,
        midiPortsBit = 0x04,
        danteBit = 0x08,
        tcpipBit = 0x10
    };

    explicit CMidiConnections (LinkFactory& factory) : links (factory) {}

    /** Opens the links of the set bits that are not open yet, in the order Dante,
        PCIe/Thunderbolt, MIDI ports, TCP/IP, and appends one device per connection. */
    void open (juce::uint8 mask,
               std::vector<std::unique_ptr<CMidiDevice>>& devices,
               const std::vector<uint16_t>& acceptedIds,
               const juce::String& tcpipAddress);

    CMidiInterface* getHal() const noexcept { return hal.get(); }
    CMidiInterface* getMidiPorts() const noexcept { return midiPorts.get(); }
    CMidiInterface* getDante() const noexcept { return dante.get(); }
    CMidiInterface* getTcpip() const noexcept { return tcpip.get(); }

private:
    /** A link with no connections is closed again at once. With keepFailed, a device whose Open
        fails stays listed (as the driver, MIDI and TCP links do); without, it is dropped. */
    static void addDevices (std::unique_ptr<CMidiInterface>& link,
                            std::vector<std::unique_ptr<CMidiDevice>>& devices,
                            bool keepFailed);

    LinkFactory& links;
    std::unique_ptr<CMidiInterface> hal, midiPorts, dante, tcpip;
};
