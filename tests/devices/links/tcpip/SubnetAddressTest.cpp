/*
 * Checks directedBroadcastAddress against a table of address and mask pairs.
 */
#include "devices/links/tcpip/SubnetAddress.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char *address, *mask, *expected;
};

TEST (SubnetAddress, DirectedBroadcastIsTheAddressWithEveryHostBitSet)
{
    const Case cases[] = {
        { "192.168.10.20", "255.255.255.0", "192.168.10.255" },
        { "192.168.10.20", "255.255.0.0", "192.168.255.255" },
        { "10.1.2.3", "255.0.0.0", "10.255.255.255" },
        { "172.16.5.9", "255.255.255.255", "172.16.5.9" },
        { "192.168.10.20", "", "" },
        { "", "255.255.255.0", "" },
        { "192.168.10", "255.255.255.0", "" },
        { "192.168.10.256", "255.255.255.0", "" },
        { "Tavo", "255.255.255.0", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (tavo::directedBroadcastAddress (c.address, c.mask), juce::String (c.expected))
            << c.address << " / " << c.mask;
}
} // namespace
