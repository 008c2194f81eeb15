#pragma once

#include "devices/manager/LinkFactory.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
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
    /** Waits for a discovery still running. */
    ~CMidiConnections();

    /** Opens the links of the set bits that are not open yet, in the order Dante,
        PCIe/Thunderbolt, MIDI ports, TCP/IP, and appends one device per connection. */
    void open (juce::uint8 mask,
               std::vector<std::unique_ptr<CMidiDevice>>& devices,
               const std::vector<uint16_t>& acceptedIds,
               const juce::String& tcpipAddress);

    /** open() in two halves, so that the message thread does not wait for a link's discovery:
        beginOpen makes the links, the Dante and TCP/IP links on threads of their own where the
        factory allows (they discover there: a browse, beacons); once isDiscovering() is false,
        finishOpen discovers the other links and opens the devices of all, in the same order
        as open(). finishOpen waits for what still runs. */
    void beginOpen (juce::uint8 mask, const std::vector<uint16_t>& acceptedIds, const juce::String& tcpipAddress);
    bool isDiscovering() const;
    /** Between beginOpen and finishOpen. */
    bool isOpening() const noexcept { return ! opening.empty(); }
    void finishOpen (std::vector<std::unique_ptr<CMidiDevice>>& devices);

    CMidiInterface* getHal() const noexcept { return hal.get(); }
    CMidiInterface* getMidiPorts() const noexcept { return midiPorts.get(); }
    CMidiInterface* getDante() const noexcept { return dante.get(); }
    CMidiInterface* getTcpip() const noexcept { return tcpip.get(); }

private:
    /** A link with no connections is closed again at once. With keepFailed, a device whose Open
        fails stays listed (as the driver, MIDI and TCP links do); without, it is dropped. */
    static void addDevices (std::unique_ptr<CMidiInterface>& link, uint16_t count,
                            std::vector<std::unique_ptr<CMidiDevice>>& devices,
                            bool keepFailed);

    /** A link begun: made and discovered on a thread of its own, or both later. */
    struct Discovery
    {
        std::thread thread;
        std::unique_ptr<CMidiInterface> link; // the thread's until done
        uint16_t count = 0;
        std::function<std::unique_ptr<CMidiInterface>()> createLater;
        std::atomic<bool> done { false };
    };
    struct Pending
    {
        std::unique_ptr<CMidiInterface>* slot = nullptr;
        std::unique_ptr<Discovery> discovery;
    };
    void begin (std::unique_ptr<CMidiInterface>& slot, bool inBackground,
                std::function<std::unique_ptr<CMidiInterface>()> create);
    void waitForDiscovery();

    LinkFactory& links;
    std::unique_ptr<CMidiInterface> hal, midiPorts, dante, tcpip;
    std::vector<Pending> opening;
};
