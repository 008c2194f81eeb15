#pragma once

// Header-only: for test executables that link the protocol layer and the in-process simulator.

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/InMemoryLink.h"
#include "platform/MillisecondClock.h"
#include "platform/Notifier.h"
#include "simulator/InProcessTransport.h"
#include "simulator/SimulatedDevice.h"

#include <memory>
#include <vector>

namespace tavo::test
{
/** Simulated converters, each on an in-memory link of its own and opened as a CMidiDevice, and
    the manual clock they all read: what a panel needs to be tested without the main window. Time
    moves only in tick(). Message boxes are recorded, never shown. */
class SimulatedDevices
{
public:
    using Identity = sim::IdentityOptions;

    SimulatedDevices() = default;
    virtual ~SimulatedDevices() { closeDevices(); }

    /** Closes every device and its link, the last added first. A fixture whose members a link
        uses (a virtual driver) calls it from its own destructor. */
    void closeDevices()
    {
        for (auto it = converters.rbegin(); it != converters.rend(); ++it)
        {
            it->device.reset(); // says goodbye through its link, so before the transport
            it->transport.reset();
            it->link.reset();
        }
    }

    static Identity identity (int board, int firmwareMajor, int xbayKind = 0)
    {
        Identity id;
        id.boardRevision = board;
        id.firmwareMajor = firmwareMajor;
        id.xbayKind = xbayKind;
        return id;
    }

    /** Adds a converter reached through an in-memory link of the given kind and opens it; its
        wire record starts empty after the opening. Returns the simulated converter. */
    sim::SimulatedDevice& addDevice (const Identity& id = {}, int linkType = CMidiInterface::interfaceMidi)
    {
        auto& simulated = makeSimulated (id);
        auto link = std::make_unique<InMemoryLink> (1, linkType);
        auto transport = std::make_unique<sim::InProcessTransport> (*link, simulated);
        converters.back().transport = std::move (transport);
        openDevice (std::move (link));
        return simulated;
    }

    /** A converter not reachable yet: the test puts it behind a link of its own (a card of a
        virtual mixer driver, say) and hands that link to openDevice. */
    sim::SimulatedDevice& makeSimulated (const Identity& id = {})
    {
        auto& c = converters.emplace_back();
        sim::SimulatedDevice::Options options;
        options.identity = id;
        c.simulated = std::make_unique<sim::SimulatedDevice> (options);
        return *c.simulated;
    }

    /** Opens connection `index` of the link as the device of the last made converter. */
    void openDevice (std::unique_ptr<CMidiInterface> link, uint16_t index = 0)
    {
        auto& c = converters.back();
        c.link = std::move (link);
        c.device = std::make_unique<CMidiDevice>();
        clock.setStepPerReading (1); // the identity reads wait on the clock
        const bool opened = c.device->Open (c.link.get(), index);
        clock.setStepPerReading (0);
        jassert (opened);
        juce::ignoreUnused (opened);
        c.simulated->getWireRecord().clear();
    }

    /** The opened device i, or nullptr: what a page owner hands its pages. */
    CMidiDevice* device (int i = 0) const
    {
        return juce::isPositiveAndBelow (i, (int) converters.size()) ? converters[(size_t) i].device.get() : nullptr;
    }

    sim::SimulatedDevice& simulated (int i = 0) const { return *converters[(size_t) i].simulated; }

    /** Every opened device, in order (the device list of a support report). */
    std::vector<CMidiDevice*> devices() const
    {
        std::vector<CMidiDevice*> out;
        for (auto& c : converters)
            out.push_back (c.device.get());
        return out;
    }

    /** n ticks of 16 ms: the converters' time moves, and every device takes in what arrived. */
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            clock.advance (16);
            for (auto& c : converters)
            {
                if (c.transport != nullptr)
                    c.transport->pump();
                if (c.device != nullptr)
                    c.device->Service();
            }
        }
    }

    /** Stores a register in device i's image as if the converter had reported it (also sent). */
    void set (int address, int value, int i = 0) { device (i)->SetRegister (address, (juce::uint8) value); }
    int get (int address, int i = 0) const { return device (i)->GetRegister (address); }

    RecordingNotifier boxes;
    ScopedNotifier scopedBoxes { boxes };
    ManualClock clock { 100000 };
    ScopedMillisecondClock installedClock { clock };

private:
    struct Converter
    {
        std::unique_ptr<sim::SimulatedDevice> simulated;
        std::unique_ptr<CMidiInterface> link;
        std::unique_ptr<sim::InProcessTransport> transport;
        std::unique_ptr<CMidiDevice> device;
    };
    std::vector<Converter> converters;
};
} // namespace tavo::test
