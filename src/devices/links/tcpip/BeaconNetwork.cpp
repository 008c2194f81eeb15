#include "devices/links/tcpip/BeaconNetwork.h"

#include "devices/links/tcpip/SubnetAddress.h"

#include <atomic>

namespace tavo
{
BeaconNetwork& systemBeaconNetwork(); // BeaconNetwork_posix.cpp

namespace
{
// Not owned: whoever installs a network must keep it alive until it is replaced and no longer in
// use.
std::atomic<BeaconNetwork*> installed { nullptr };
}

BeaconNetwork& beaconNetwork()
{
    // Loaded once, so the pointer tested is the pointer returned even if another thread swaps it.
    if (auto* n = installed.load())
        return *n;
    return systemBeaconNetwork();
}

void setBeaconNetwork (BeaconNetwork* network) noexcept
{
    installed = network;
}

void LoopbackBeaconNetwork::addHost (const juce::String& name, const juce::String& address)
{
    const juce::ScopedLock sl (lock);
    hosts[name] = address;
}

juce::String LoopbackBeaconNetwork::subnetBroadcastAddress (const juce::String&, const juce::String& mask)
{
    const juce::ScopedLock sl (lock);
    masks.add (mask);
    return loopback;
}

juce::String LoopbackBeaconNetwork::resolveHost (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    // Recorded before the lookup, so names that fail to resolve are listed too.
    names.add (name);
    // The table comes first, so an entry can redirect a dotted address or, with an empty value,
    // make it unresolvable.
    if (auto it = hosts.find (name); it != hosts.end())
        return it->second;
    return isDottedIPv4 (name) ? name : juce::String();
}

juce::StringArray LoopbackBeaconNetwork::broadcastMasks() const
{
    const juce::ScopedLock sl (lock);
    return masks;
}

juce::StringArray LoopbackBeaconNetwork::lookups() const
{
    const juce::ScopedLock sl (lock);
    return names;
}
} // namespace tavo
