#pragma once

#include <cstdint>

namespace tavo::sim
{
/** Sends every byte on a connected stream socket, waiting briefly while the socket's buffer is
    full; false when the peer has gone or stays unreachable. Never raises SIGPIPE. */
bool sendAll (int socketHandle, const uint8_t* bytes, int length);

/** Turns off Nagle's delay, so that small messages leave at once. */
void setNoDelay (int socketHandle);
} // namespace tavo::sim
