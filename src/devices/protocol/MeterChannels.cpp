/*
 * Builds the ordered meter list from the source and output pair tables, left before right, and
 * converts raw meter levels to decibels.
 */
#include "devices/protocol/MeterChannels.h"

#include "devices/protocol/ChannelNames.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterMap.h"

#include <cmath>
#include <set>

namespace tavo
{
int MeterChannel::meter() const { return output ? numMixInputs + channel : channel; }

std::vector<MeterChannel> meterChannels (bool adatMode)
{
    std::vector<MeterChannel> channels;
    for (const auto& pair : sourcePairTable)
        for (int side = 0; side < 2; ++side)
            channels.push_back ({ sourceChannelName (pair.leftChannel + side), false, pair.leftChannel + side });
    std::set<int> shown; // SPDIF Opt and ADAT Out 1+2 share their channels
    for (const auto& pair : outputPairTable)
        for (int side = 0; side < 2; ++side)
        {
            const int ch = pair.leftChannel + side;
            const auto name = outputChannelName (ch, adatMode);
            // Output 32 would map to meter 64, past the last one, 63. The insert comes last so
            // that a channel skipped for an empty name is not marked as shown.
            if (ch < numMixOutputs && name.isNotEmpty() && shown.insert (ch).second)
                channels.push_back ({ name, true, ch });
        }
    return channels;
}

std::optional<double> meterDbfs (uint32_t level)
{
    if (level == 0)
        return {};
    // Scaling by 200 and dividing by 10 rounds to tenths: level 0x40000 gives about -60.2, then
    // -6.0.
    return std::round (200.0 * std::log10 ((double) level / meterFullScale)) / 10.0;
}
} // namespace tavo
