#include "devices/manager/BackgroundRead.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/values/DeviceValues.h"
#include "platform/MillisecondClock.h"

#include <algorithm>

namespace tavo
{
BackgroundRead::BackgroundRead (CMidiDevice& d)
    : device (d), cycleStart (millisecondCounter())
{
    plan = planFor (device);
    device.AddListener (this);
}

BackgroundRead::~BackgroundRead()
{
    device.RemoveListener (this);
}

void BackgroundRead::answerStored (CSysExRegisters&, uint16_t first, int count)
{
    if (awaiting && first == asked.first && first + count - 1 == asked.last)
        awaiting = false;
}

std::vector<RegisterBlock> BackgroundRead::planFor (const CMidiDevice& device)
{
    // Without long addressing only the first 512 registers can be asked for.
    const int reachable = device.GetLongAddressing() ? CSysExRegisters::imageSize : 512;
    std::vector<int> addresses;
    for (const auto& ref : values::allValues (device))
        for (const auto& span : values::registersOf (ref))
            if (span.address < reachable)
                addresses.push_back (span.address);
    std::sort (addresses.begin(), addresses.end());
    addresses.erase (std::unique (addresses.begin(), addresses.end()), addresses.end());

    std::vector<RegisterBlock> blocks;
    for (int a : addresses)
    {
        // A short request names no register above 511 and the 256 flag only: a read does not
        // cross from one half of the short space to the other.
        const bool crossesHalf = ! device.GetLongAddressing() && ! blocks.empty() && (blocks.back().first < 256) != (a < 256);
        if (! blocks.empty() && ! crossesHalf && a - blocks.back().last <= maxGap && a - blocks.back().first < maxRead)
            blocks.back().last = (uint16_t) a;
        else
            blocks.push_back ({ (uint16_t) a, (uint16_t) a });
    }
    return blocks;
}

void BackgroundRead::tick()
{
    const auto now = millisecondCounter();
    if (next >= plan.size())
    {
        if (now - cycleStart < cycleMs)
            return;
        // A program held up for longer than a cycle starts a new one rather than catching up.
        cycleStart = now - cycleStart < 2 * cycleMs ? cycleStart + cycleMs : now;
        plan = planFor (device);
        next = 0;
        if (plan.empty())
            return;
    }
    const auto due = (juce::uint32) ((juce::uint64) cycleMs * next / plan.size());
    if (now - cycleStart < due || device.IsWaiting() || (awaiting && now - askedAt < answerWaitMs))
        return;
    asked = plan[next];
    askedAt = now;
    awaiting = true;
    device.RequestRegisters (asked.first, asked.last);
    ++next;
}
} // namespace tavo
