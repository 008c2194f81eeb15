#pragma once

#include <cstddef>
#include <cstdint>

namespace tavo::fuzzing
{
/** Plays one fuzz input through the receive path of a register engine attached to an in-memory
    link and returns whether the engine's invariants held.

    The input's first two bytes seed the plan: how the rest is cut into chunks that arrive
    between services, how far the clock moves between them, when the connection breaks or closes,
    and when a wait for an answer runs. The rest is the byte stream the device sends. */
bool runReceivePath (const uint8_t* data, size_t size);
} // namespace tavo::fuzzing
