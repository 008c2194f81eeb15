#pragma once

#include <cstdint>

/** The abstract device link that every transport implements. A link may serve several
    connections; each connection leads to one device, addressed as (link, connection index).
    Links move raw bytes only: framing, the register protocol and timing live in CSysExRegisters.
    Every operation is called on the message thread. */
class CMidiInterface
{
public:
    /** Link kind codes returned by GetInterfaceType. */
    enum InterfaceType : int
    {
        interfacePcie = 1,  // PCIe/Thunderbolt mixer driver
        interfaceMidi = 2,  // MIDI ports (shown to the user as USB)
        interfaceDante = 3,
        interfaceTcpip = 4
    };

    /** Closes every connection of the link and releases sockets, driver handles and queues. */
    virtual ~CMidiInterface() = default;

    /** The name the link looks for (MIDI port names must contain it; the TCP link's host name). */
    virtual void SetDeviceName (const char* name) = 0;

    /** Dante only: a device name that discovery is to skip. */
    virtual void ExcludeDeviceName (const char* name) = 0;

    /** Number of connections; discovering links discover while their stored count is 0. */
    virtual uint16_t GetNumberOfConnections() = 0;

    /** Writes a short text naming the connection into buffer (always terminated when size > 0). */
    virtual bool GetConnectionName (uint16_t index, char* buffer, int bufferSize) = 0;

    /** 1, 2, 3 or 4: see InterfaceType. */
    virtual int GetInterfaceType() = 0;

    /** Dante only: send the connection's data to UDP port 5647 instead of 5645. */
    virtual bool SetAlternatePort (uint16_t index, bool useAlternate) = 0;

    virtual bool IsOpen (uint16_t index) = 0;

    /** Opens the connection: allocates its receive queue, opens ports or the driver channel. */
    virtual bool Start (uint16_t index) = 0;

    /** Closes the connection and frees what Start allocated; true also when it was not open. */
    virtual bool Stop (uint16_t index) = 0;

    /** Sends one complete message; false if the connection cannot send. */
    virtual bool Write (uint16_t index, const uint8_t* bytes, int length) = 0;

    /** Hands out at most capacity received bytes in bytesRead; 0 with true means nothing pending,
        false means the connection is broken. */
    virtual bool Read (uint16_t index, uint8_t* buffer, int capacity, int& bytesRead) = 0;

    /** Waits at most microseconds for bytes to arrive for the connection, so that a wait for an
        answer, which reads again and again, sleeps between its reads instead of spinning. Read
        itself never waits. Returns at once where the link cannot wait. */
    virtual void AwaitInput (uint16_t index, int microseconds)
    {
        (void) index;
        (void) microseconds;
    }
};
