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

namespace tavo::sim
{
/** Binding a UDP port then fails while another socket holds it, instead of sharing it: shared
    unicast ports hand each datagram to one of the sockets only, so a second simulator (or test)
    on the same port would silently take the first one's beacons. */
void refuseSharedBinding (int socketHandle);
} // namespace tavo::sim
