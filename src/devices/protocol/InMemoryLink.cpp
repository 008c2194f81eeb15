/*
 * Write hands bytes straight to the callback, while deliver fills a per-connection queue that Read
 * drains. Start and Stop flip a connection's open flag, which gates Write and Read but not
 * deliver, so bytes can queue before Start and stay queued across a Stop.
 */
#include "devices/protocol/InMemoryLink.h"

#include <algorithm>

InMemoryLink::InMemoryLink (int numConnections, int interfaceType) : type (interfaceType)
{
    for (int i = 0; i < numConnections; ++i)
        connections.push_back (std::make_unique<Connection>());
}

bool InMemoryLink::deliver (uint16_t index, const uint8_t* bytes, int length)
{
    return valid (index) && connections[index]->queue.Put (bytes, length);
}

bool InMemoryLink::GetConnectionName (uint16_t index, char* buffer, int bufferSize)
{
    if (! valid (index) || buffer == nullptr || bufferSize <= 0)
        return false;
    connectionName.copyToUTF8 (buffer, (size_t) bufferSize);
    return true;
}

bool InMemoryLink::IsOpen (uint16_t index)
{
    return valid (index) && connections[index]->open;
}

bool InMemoryLink::Start (uint16_t index)
{
    if (! valid (index) || startFails)
        return false;
    ++startCount;
    connections[index]->open = true;
    return true;
}

bool InMemoryLink::Stop (uint16_t index)
{
    if (! valid (index))
        return false;
    // Counts successful calls, so stopping an already closed connection counts too.
    ++stopCount;
    connections[index]->open = false;
    return true;
}

bool InMemoryLink::Write (uint16_t index, const uint8_t* bytes, int length)
{
    if (! IsOpen (index) || writeFails)
        return false;
    if (onWrite)
        onWrite (index, bytes, length);
    return true;
}

bool InMemoryLink::Read (uint16_t index, uint8_t* buffer, int capacity, int& bytesRead)
{
    bytesRead = 0;
    if (! IsOpen (index) || readFails)
        return false;

    // An empty queue still reads successfully with bytesRead 0; false means an invalid, closed or
    // broken connection. With capacity 10 and 4 bytes waiting, 4 are read.
    auto& queue = connections[index]->queue;
    const int n = std::min (capacity, queue.GetCount());
    if (n > 0 && queue.Get (buffer, n))
        bytesRead = n;
    return true;
}
