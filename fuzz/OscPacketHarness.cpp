/*
 * Reads the input as a packet, then resolves each message's address to a named value and its
 * arguments to a set text, checking the result at each stage. A message whose address does not
 * resolve, or which has no arguments, is skipped without failing the run.
 */
#include "OscPacketHarness.h"

#include "remote/osc/OscAddresses.h"
#include "remote/osc/OscPacket.h"
#include "remote/osc/OscValueMessages.h"

#include <cmath>

namespace tavo::fuzzing
{
bool runOscPacket (const uint8_t* data, size_t size)
{
    const auto packet = osc::readPacket (data, size);
    if (! packet.ok())
        return packet.messages.empty();
    if (size > osc::maxPacketBytes || packet.messages.size() > (size_t) osc::maxMessages)
        return false;

    for (const auto& message : packet.messages)
    {
        if (message.size() > osc::maxArguments)
            return false;
        const auto split = osc::splitAddress (message.getAddressPattern().toString());
        if (! split)
            continue;
        // The suffix is cut before the name lookup, so a path of x/pan looks up x, and panOnly
        // alone carries the difference to setTextFor.
        const bool panOnly = split->path.endsWith ("/pan");
        const auto base = panOnly ? split->path.dropLastCharacters (4) : split->path;
        auto name = osc::valueNamed (base);
        // A base that names no value itself may still have sides; the first side then supplies the
        // name.
        if (! name)
            if (const auto sides = osc::sidesOf (base))
                name = osc::valueNamed (sides->first);
        if (! name || message.isEmpty())
            continue;
        const auto set = osc::setTextFor (*name, message, panOnly, osc::MixNow { -60, 32 });
        if (set.error.isEmpty())
        {
            if (set.text.isEmpty())
                return false;
            for (const auto& a : message)
                if (a.isFloat32() && ! std::isfinite (a.getFloat32()))
                    return false; // a NaN or infinity reached the service
        }
    }
    return true;
}
} // namespace tavo::fuzzing
