#pragma once

namespace tavo
{
/** Small operations on raw socket handles that the JUCE socket classes do not offer. */

/** Puts a socket into non-blocking mode. */
bool setNonBlocking (int handle);

/** Receive and send buffers of the given size and TCP_NODELAY on a TCP connection. */
bool setStreamOptions (int handle, int bufferBytes);

/** One receive that never waits: the byte count, 0 when the peer has closed, -1 when nothing is
    pending or on an error. */
int receiveNow (int handle, void* buffer, int capacity);

/** Waits at most microseconds until the socket has something to read (or an error to report). */
bool waitUntilReadable (int handle, int microseconds);

/** Sends every byte, one send call after another. A peer that has gone makes it return false
    instead of raising SIGPIPE. */
bool sendAll (int handle, const void* bytes, int length);
} // namespace tavo

namespace tavo
{
/** Ends our side of a TCP connection so that what was sent last still reaches the peer: stops
    sending (FIN) and discards whatever the peer is still streaming, for at most maxWaitMs.
    Closing a socket that holds unread data would reset the connection instead, and the peer
    could lose our final messages. The caller closes the handle afterwards. */
void finishSending (int handle, int maxWaitMs);
} // namespace tavo
