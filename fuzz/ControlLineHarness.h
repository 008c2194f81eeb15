#pragma once

#include <cstddef>
#include <cstdint>

namespace tavo::fuzzing
{
/** Plays one fuzz input as a new client of the control socket: a control service on a device
    manager with one simulated converter behind an in-memory link (made at the first input and
    kept until endControlLines), the input's bytes sent on a real Unix socket in chunks, the
    service pumped and ticked between them.

    The input's first two bytes seed the plan: how the rest is cut into chunks, how far the clock
    moves between them (past the idle limits at times), whether the client reads what it is sent,
    and whether it shuts its sending side or hangs up at the end. The rest is the client's bytes.

    Returns whether the invariants held: every line the service sent is a JSON-RPC 2.0 message (an
    answer with a result or a well-formed error, or a notification); no more answers than lines;
    nothing was written to the converter unless a line asked for a change; the service serves a
    new client afterwards and keeps no client that has gone. The whole input is also read as one
    line, which must give a request or an error with a message. */
bool runControlLines (const uint8_t* data, size_t size);

/** Ends the service, the device manager and the converter runControlLines keeps, removing the
    control socket. */
void endControlLines();
} // namespace tavo::fuzzing
