#pragma once

#include <cstddef>
#include <cstdint>

namespace tavo::fuzzing
{
/** Plays one fuzz input as a datagram on the OSC socket: read as a packet, and each message
    taken through the namespace and the reading of its arguments as the bridge takes it. Returns
    whether the invariants held: a refused packet yields no message and says why; a packet that
    reads is within the caps; a set that is not refused has a text for the control service and
    any float it took was finite. */
bool runOscPacket (const uint8_t* data, size_t size);
} // namespace tavo::fuzzing
