#include "devices/links/dante/CMidiDante.h"

#include "log/ProgramLog.h"

#include <algorithm>
#include <cstring>

namespace
{
// Bounds one pump of the listen socket, so a flood or a socket stuck in error cannot hold the
// message thread; what is left waits in the socket for the next Read.
constexpr int maxDatagramsPerPump = 256;
} // namespace

CMidiDante::~CMidiDante()
{
    listenSocket.close();
    sendSocket.close();
    if (deviceResolution != nullptr)
        dr_devices_delete (deviceResolution);
    for (auto& queue : queues)
        queue.reset();
}

void CMidiDante::ExcludeDeviceName (const char* name)
{
    if (name == nullptr || numExcludedNames >= maxDevices)
        return;

    auto& slot = excludedNames[numExcludedNames++];
    juce::zeromem (slot.data(), slot.size());
    std::strncpy (slot.data(), name, slot.size() - 1);
}

uint16_t CMidiDante::GetNumberOfConnections()
{
    if (numConnections == 0)
        return Discover();
    return numConnections;
}

bool CMidiDante::GetConnectionName (uint16_t index, char* buffer, int bufferSize)
{
    if (!ValidIndex (index) || buffer == nullptr || bufferSize <= 0)
        return false;

    juce::String ("Dante").copyToUTF8 (buffer, (size_t)bufferSize);
    return true;
}

bool CMidiDante::SetAlternatePort (uint16_t index, bool useAlternate)
{
    if (index >= maxDevices)
        return false;
    alternatePort[index] = useAlternate ? 1 : 0;
    return true;
}

bool CMidiDante::IsOpen (uint16_t index)
{
    return ValidIndex (index) && queues[index] != nullptr;
}

bool CMidiDante::Start (uint16_t index)
{
    // A device whose address was never found cannot be talked to: say so rather than open a
    // connection whose every message would go astray.
    if (!ValidIndex (index) || addressFound[index] == 0)
        return false;

    auto queue = std::make_unique<CRingBuffer> (queueSize);
    if (queue->GetCapacity() != queueSize)
        return false;

    queues[index] = std::move (queue);
    return true;
}

bool CMidiDante::Stop (uint16_t index)
{
    if (index >= maxDevices)
        return false;
    queues[index].reset();
    return true;
}

bool CMidiDante::Write (uint16_t index, const uint8_t* bytes, int length)
{
    if (!sendSocket.isOpen() || !ValidIndex (index))
        return false;

    // Without a resolved address there is no one to send to (address 0 would reach this machine).
    if (addressFound[index] == 0)
        return false;

    const auto port = alternatePort[index] != 0 ? alternateDevicePort : devicePort;
    if (!sendSocket.sendTo (addresses[index], port, bytes, length))
    {
        logLine ("CMidiDante::Write sendto error");
        return false;
    }
    return true;
}

bool CMidiDante::Read (uint16_t index, uint8_t* buffer, int capacity, int& bytesRead)
{
    bytesRead = 0;
    if (!IsOpen (index))
        return false;

    PumpListenSocket();

    auto& queue = *queues[index];
    const int n = buffer != nullptr ? std::min (capacity, queue.GetCount()) : 0;
    if (n > 0 && queue.Get (buffer, n))
        bytesRead = n;
    return true;
}

void CMidiDante::AwaitInput (uint16_t index, int microseconds)
{
    // Every unit answers on the one listen socket.
    if (IsOpen (index) && listenSocket.isOpen())
        listenSocket.waitUntilReadable (microseconds);
}

void CMidiDante::PumpListenSocket()
{
    if (!listenSocket.isOpen())
        return;

    for (int turn = 0; turn < maxDatagramsPerPump; ++turn)
    {
        // Takes what has arrived and never waits: the service tick reads every unit each 16 ms.
        if (!listenSocket.waitUntilReadable (0))
            return;

        uint32_t sender = 0;
        const int n = listenSocket.receiveFrom (receiveBuffer.data(), (int)receiveBuffer.size(), sender);
        if (n == tavo::UdpSocket::receiveError)
        {
            logLine ("CMidiDante::Service recvfrom error");
            continue;
        }
        if (n == tavo::UdpSocket::receiveTruncated)
            continue; // no message is that long: a cut datagram would only corrupt the stream
        if (n == 0)
            return;

        // Only a connection whose device has that very address takes the datagram; anything
        // from an address that belongs to no connection is dropped.
        for (int i = 0; i < numConnections; ++i)
            if (queues[(size_t)i] != nullptr && addressFound[(size_t)i] != 0 && addresses[(size_t)i] == sender)
                queues[(size_t)i]->Put (receiveBuffer.data(), n);
    }
}

const char* CMidiDante::GetBrowsedName (int i) const
{
    return i >= 0 && i < numBrowsedNames ? browsedNames[(size_t)i].data() : "";
}

const char* CMidiDante::GetDeviceName (uint16_t index) const
{
    return ValidIndex (index) ? connectionNames[index].data() : "";
}

uint32_t CMidiDante::GetDeviceAddress (uint16_t index) const
{
    return ValidIndex (index) ? addresses[index] : 0;
}
