#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace tavo
{
/** What a TCP/IP connection attempt asks of the network before it beacons: the machine's own
    address, the broadcast address of its subnet, host-name lookups and the address the TCP
    listener binds. The system implementation asks the interfaces and the name service; tests
    install a LoopbackBeaconNetwork so that no beacon ever leaves the loopback interface. */
class BeaconNetwork
{
public:
    virtual ~BeaconNetwork() = default;

    /** The machine's own IPv4 address: the first that is not 127.0.0.1 (or the last one seen). */
    virtual juce::String localAddress() = 0;

    /** Where a beacon for every host of the local subnet goes. */
    virtual juce::String subnetBroadcastAddress (const juce::String& local, const juce::String& mask) = 0;

    /** The IPv4 address of a host name or dotted address; empty when it does not resolve. */
    virtual juce::String resolveHost (const juce::String& name) = 0;

    /** The local address the TCP listener binds; empty means every local address. */
    virtual juce::String listenAddress() = 0;
};

/** The installed network (the system's by default). */
BeaconNetwork& beaconNetwork();

/** Installs a network for the whole process; nullptr restores the system's. */
void setBeaconNetwork (BeaconNetwork* network) noexcept;

/** Installs a network for the lifetime of this object. */
class ScopedBeaconNetwork
{
public:
    explicit ScopedBeaconNetwork (BeaconNetwork& network) { setBeaconNetwork (&network); }
    ~ScopedBeaconNetwork() { setBeaconNetwork (nullptr); }
    JUCE_DECLARE_NON_COPYABLE (ScopedBeaconNetwork)
};

/** A network that lives on the loopback interface: the subnet broadcast goes to one fixed
    loopback address, the listener binds loopback only, and host names resolve from a table
    (dotted addresses resolve to themselves). Records what it was asked. */
class LoopbackBeaconNetwork : public BeaconNetwork
{
public:
    explicit LoopbackBeaconNetwork (juce::String address = "127.0.0.1") : loopback (std::move (address)) {}

    /** A host name that resolves to address (an empty address makes the name unresolvable). */
    void addHost (const juce::String& name, const juce::String& address);

    juce::String localAddress() override { return loopback; }
    juce::String subnetBroadcastAddress (const juce::String& local, const juce::String& mask) override;
    juce::String resolveHost (const juce::String& name) override;
    juce::String listenAddress() override { return loopback; }

    /** The masks of every subnet broadcast asked for, in order. */
    juce::StringArray broadcastMasks() const;
    /** The names of every lookup, in order. */
    juce::StringArray lookups() const;

private:
    juce::String loopback;
    mutable juce::CriticalSection lock;
    std::map<juce::String, juce::String> hosts;
    juce::StringArray masks, names;
};
} // namespace tavo
