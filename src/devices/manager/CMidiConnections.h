#pragma once

#include "devices/manager/LinkFactory.h"

#include <atomic>
#include <deque>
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

    /** open() spread over calls, so that the message thread does not wait for a link's
        discovery: beginOpen names the links to open; each continueOpen goes on with them in
        order, making each, discovering its connections and opening their devices, and returns
        true once all are done. Where the factory allows, the Dante and TCP/IP links are made
        and discover on a thread of their own (a browse, beacons): continueOpen returns false
        while one runs, and is to be called again later. The order of everything that reaches
        a link stays that of open(). */
    void beginOpen (juce::uint8 mask, const std::vector<uint16_t>& acceptedIds, const juce::String& tcpipAddress);
    bool continueOpen (std::vector<std::unique_ptr<CMidiDevice>>& devices);
    /** The rest of open(): continueOpen until done, waiting for each discovery. */
    void finishOpen (std::vector<std::unique_ptr<CMidiDevice>>& devices);
    /** Between beginOpen and the continueOpen that returns true. */
    bool isOpening() const noexcept { return next < opening.size(); }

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

    using Create = std::function<std::unique_ptr<CMidiInterface>()>;
    /** A link to open; one made in the background is the thread's until done. */
    struct Pending
    {
        std::unique_ptr<CMidiInterface>* slot = nullptr;
        bool inBackground = false, started = false;
        Create create;
        std::thread thread;
        std::unique_ptr<CMidiInterface> link;
        uint16_t count = 0;
        std::atomic<bool> done { false };
    };
    void queue (std::unique_ptr<CMidiInterface>& slot, bool inBackground, Create create);

    LinkFactory& links;
    std::unique_ptr<CMidiInterface> hal, midiPorts, dante, tcpip;
    std::deque<Pending> opening; // its elements stay where they are while a thread uses one
    size_t next = 0;
};
