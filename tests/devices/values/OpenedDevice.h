#pragma once

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/InMemoryLink.h"
#include "platform/MillisecondClock.h"
#include "simulator/InProcessTransport.h"
#include "support/HeardOnTheWire.h"

#include <functional>
#include <memory>
#include <set>

/** A device object opened on a simulated current Tavo through the in-process link, with a manual
    clock; the converter's wire record starts empty after the open. */
struct OpenedDevice
{
    explicit OpenedDevice (std::function<void (tavo::sim::SimulatedDevice&)> setUp = {})
    {
        tavo::sim::SimulatedDevice::Options options;
        sim = std::make_unique<tavo::sim::SimulatedDevice> (options);
        sim->setRegister (REG_CLOCK, 0x15);      // 48 kHz, Internal, SynchroLock off
        sim->setRegister (REG_DIGITAL_IO, 0x05); // SRC on, digital in S/PDIF coax
        sim->setRegister (REG_OUTPUT_GROUPS, 0x03);
        if (setUp)
            setUp (*sim);
        transport = std::make_unique<tavo::sim::InProcessTransport> (link, *sim);
        opened = device.Open (&link, 0);
        sim->getWireRecord().clear();
    }

    /** The registers written since the wire record was last cleared. */
    std::set<int> writtenRegisters() const
    {
        std::set<int> written;
        for (const auto& line : simlinks::heard (*sim))
            if (line.startsWith ("write "))
                written.insert (line.fromFirstOccurrenceOf ("write ", false, false).getIntValue());
        return written;
    }

    tavo::ManualClock clock { 1000, 1 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    InMemoryLink link { 1, CMidiInterface::interfaceMidi };
    std::unique_ptr<tavo::sim::SimulatedDevice> sim;
    std::unique_ptr<tavo::sim::InProcessTransport> transport;
    CMidiDevice device;
    bool opened = false;
};
