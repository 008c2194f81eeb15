/*
 * Checks dotted IPv4 texts and computes a subnet's broadcast address, both through one parser, so
 * that they accept the same texts.
 */
#include "devices/links/tcpip/SubnetAddress.h"

#include <arpa/inet.h>

namespace tavo
{
namespace
{
bool parse (const juce::String& text, in_addr& out)
{
    return inet_pton (AF_INET, text.toRawUTF8(), &out) == 1;
}
} // namespace

bool isDottedIPv4 (const juce::String& address)
{
    in_addr a {};
    return parse (address, a);
}

juce::String directedBroadcastAddress (const juce::String& address, const juce::String& mask)
{
    in_addr a {}, m {};
    if (! parse (address, a) || ! parse (mask, m))
        return {};

    in_addr b {};
    b.s_addr = a.s_addr | ~m.s_addr; // both in network order, so the bit operation is order-free
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop (AF_INET, &b, text, sizeof (text)) != nullptr ? juce::String (text) : juce::String();
}
} // namespace tavo
