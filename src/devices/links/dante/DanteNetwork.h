#pragma once

#include "devices/links/dante/DanteKit.h"

#include <cstdint>
#include <vector>

namespace tavo
{
/** A UDP socket. IPv4 addresses are 32-bit values in network byte order, ports in host order. */
class UdpSocket
{
public:
    UdpSocket() = default;
    ~UdpSocket() { close(); }

    /** Creates the socket; false with the reason in lastError(). */
    bool open (bool nonBlocking);

    /** Binds to the port on every local address. */
    bool bindToAllAddresses (uint16_t port);

    bool sendTo (uint32_t address, uint16_t port, const void* bytes, int length);

    /** Waits up to the given time for a datagram; false on timeout or error. */
    bool waitUntilReadable (int microseconds);

    enum : int
    {
        receiveError = -1,
        receiveTruncated = -2 // the datagram was larger than the buffer; it is consumed
    };

    /** Receives one datagram: its length, or one of the codes above. */
    int receiveFrom (void* buffer, int capacity, uint32_t& senderAddress);

    void close();
    bool isOpen() const { return handle >= 0; }

    /** The error code of the last failed socket call of this thread. */
    static int lastError();

private:
    int handle = -1;

    UdpSocket (const UdpSocket&) = delete;
    UdpSocket& operator= (const UdpSocket&) = delete;
};

/** Waits until one of the sockets is ready or the timeout passes, then narrows each set to the
    sockets that are ready in its sense (readable, writable, in error). False on a wait error. */
bool waitForSockets (dante_sockets& sockets, uint32_t timeoutMs);

/** The IPv4 addresses the system resolver gives for a host name. */
std::vector<uint32_t> lookUpIPv4Addresses (const char* host);
} // namespace tavo
