/*
 * Opens the links named by a mask and turns their connections into devices. beginOpen queues an
 * entry for each wanted link that is not there yet; continueOpen works through the queue from
 * next, making a link in place or on a thread, and passes it to addDevices. A link made on a
 * thread moves into its member after the join, so two threads do not use it at once. open and
 * finishOpen take the same steps but wait for the threads.
 */
#include "devices/manager/CMidiConnections.h"

#include "devices/protocol/CMidiDevice.h"

// Destroying a std::thread that is still joinable ends the program, and the thread's function uses
// its queue entry and the factory, so each one is joined before the members go.
CMidiConnections::~CMidiConnections()
{
    for (auto& pending : opening)
        if (pending.thread.joinable())
            pending.thread.join(); // the link goes with this object
}

void CMidiConnections::open (juce::uint8 mask,
                             std::vector<std::unique_ptr<CMidiDevice>>& devices,
                             const std::vector<uint16_t>& acceptedIds,
                             const juce::String& tcpipAddress)
{
    beginOpen (mask, acceptedIds, tcpipAddress);
    finishOpen (devices);
}

void CMidiConnections::finishOpen (std::vector<std::unique_ptr<CMidiDevice>>& devices)
{
    // After a false, next names the entry whose thread was started. Joining it waits for the
    // discovery, and the following call then finds done set and goes on.
    while (! continueOpen (devices))
        if (opening[next].thread.joinable())
            opening[next].thread.join();
}

void CMidiConnections::beginOpen (juce::uint8 mask, const std::vector<uint16_t>& acceptedIds, const juce::String& tcpipAddress)
{
    const bool background = links.discoversInBackground();

    if ((mask & danteBit) != 0 && dante == nullptr)
        queue (dante, background, [this] { return links.createDante(); });

    // The ids are copied into the closure, which runs in a later continueOpen, when the caller's
    // vector may be gone.
    if ((mask & pcieBit) != 0 && hal == nullptr)
        queue (hal, false, [this, acceptedIds] { return links.createPcie (acceptedIds); });

    if ((mask & midiPortsBit) != 0 && midiPorts == nullptr)
        queue (midiPorts, false, [this]
        {
            auto link = links.createMidiPorts();
            if (link != nullptr)
                link->SetDeviceName ("Tavo");
            return link;
        });

    if ((mask & tcpipBit) != 0 && tcpip == nullptr)
        queue (tcpip, background, [this, tcpipAddress]
        {
            auto link = links.createTcpip (tcpipAddress); // its first connection attempt
            if (link != nullptr)
                link->SetDeviceName ("Tavo");
            return link;
        });
}

void CMidiConnections::queue (std::unique_ptr<CMidiInterface>& slot, bool inBackground, Create create)
{
    // An entry holds an atomic and can be neither copied nor moved, so it is made inside the deque
    // and filled there.
    opening.emplace_back();
    auto& pending = opening.back();
    pending.slot = &slot;
    pending.inBackground = inBackground;
    pending.create = std::move (create);
}

bool CMidiConnections::continueOpen (std::vector<std::unique_ptr<CMidiDevice>>& devices)
{
    for (; next < opening.size(); ++next)
    {
        auto& pending = opening[next];
        uint16_t count = 0;
        if (pending.inBackground)
        {
            // The first visit starts the thread and returns. As next has not advanced, later calls
            // come back to this entry until done is set.
            if (! pending.started)
            {
                pending.started = true;
                // Made and discovered on the thread; nothing else reaches the link meanwhile.
                pending.thread = std::thread ([&pending]
                {
                    pending.link = pending.create();
                    if (pending.link != nullptr)
                        pending.count = pending.link->GetNumberOfConnections();
                    // Set last: whoever reads true here also sees the finished link and count.
                    pending.done = true;
                });
                return false;
            }
            if (! pending.done)
                return false;
            // finishOpen may have joined the thread already, and a second join would throw.
            if (pending.thread.joinable())
                pending.thread.join();
            *pending.slot = std::move (pending.link);
            count = pending.count;
        }
        else
        {
            *pending.slot = pending.create();
            if (*pending.slot != nullptr)
                count = (*pending.slot)->GetNumberOfConnections();
        }
        // A Dante device that fails to open is dropped; those of the other links stay listed.
        addDevices (*pending.slot, count, devices, pending.slot != &dante);
    }
    return true;
}

void CMidiConnections::addDevices (std::unique_ptr<CMidiInterface>& link, uint16_t count,
                                   std::vector<std::unique_ptr<CMidiDevice>>& devices,
                                   bool keepFailed)
{
    if (link == nullptr)
        return;
    if (count == 0)
    {
        // This empties the member too, so a later beginOpen can queue the link again.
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
