#pragma once

#include "devices/protocol/CMidiInterface.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class CMixerAPI;

/** Creates the link objects of a scan. The application uses the real links; tests hand the
    device manager links that lead to simulated devices. */
class LinkFactory
{
public:
    virtual ~LinkFactory() = default;

    virtual std::unique_ptr<CMidiInterface> createDante() = 0;
    virtual std::unique_ptr<CMidiInterface> createPcie (const std::vector<uint16_t>& acceptedIds) = 0;
    virtual std::unique_ptr<CMidiInterface> createMidiPorts() = 0;
    virtual std::unique_ptr<CMidiInterface> createTcpip (const juce::String& fixedAddress) = 0;

    /** Whether the Dante and TCP/IP links may be made and discover on a thread of their own (a
        browse of a second, beacons for half a second), so that a scan keeps the message thread
        free; the thread is the only one to touch the link until the scan takes it over. */
    virtual bool discoversInBackground() const { return false; }

    /** The kernel mixer driver handle, opened; nullptr where there is none. */
    virtual std::unique_ptr<CMixerAPI> createMixerApi() = 0;
};
