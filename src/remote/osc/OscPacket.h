#pragma once

#include <juce_osc/juce_osc.h>

#include <vector>

/** Reading an OSC packet (a message, or a bundle of messages and bundles) from a datagram, with
    bounds: every size is checked against what is left, bundles nest at most maxBundleDepth deep,
    a packet holds at most maxMessages messages of at most maxArguments arguments. Type tags
    other than i, f, s and b, an address that is not one, and anything left over refuse the whole
    packet: nothing of a packet is carried out unless all of it reads. */
namespace tavo::osc
{
inline constexpr size_t maxPacketBytes = 8192;
inline constexpr int maxBundleDepth = 8;
inline constexpr int maxMessages = 64;
inline constexpr int maxArguments = 64;

struct Packet
{
    std::vector<juce::OSCMessage> messages; // in the order of the packet
    juce::String error;                     // not empty: the packet is refused, and why

    bool ok() const { return error.isEmpty(); }
};

Packet readPacket (const void* data, size_t size);
} // namespace tavo::osc
