#pragma once

// The kit's objects, shared by its implementation files only.

#include "devices/links/dante/DanteKit.h"
#include "devices/links/dante/DnsSdApi.h"

#include <map>
#include <string>
#include <vector>

namespace tavo::dantekit
{
/** The service Dante devices advertise, and the TXT key carrying their manufacturer. */
constexpr const char* serviceType = "_netaudio-arc._udp";
constexpr const char* manufacturerKey = "mf";
constexpr const char* defaultDomain = "local.";

using ReferenceId = uint64_t;
} // namespace tavo::dantekit

/** Every live DNS-SD reference of the kit: whose sockets the owner waits on and whose results
    it processes. */
struct dante_runtime
{
    explicit dante_runtime (const tavo::DnsSdFunctions& functions)
        : dnssd (functions)
    {
    }
    ~dante_runtime();

    /** Takes over a reference; 0 (and the reference deallocated) when it has no usable socket. */
    tavo::dantekit::ReferenceId add (tavo::dnssd::ServiceRef ref);

    /** Deallocates a reference taken over by add. While results are being processed (that is,
        from inside a callback) this is deferred to the end of processing. Unknown ids are ignored. */
    void release (tavo::dantekit::ReferenceId id);

    int liveCount() const;

    /** Deallocates the references whose release was deferred. */
    void sweep();

    struct Entry
    {
        tavo::dantekit::ReferenceId id;
        tavo::dnssd::ServiceRef ref;
        int fd;
        bool released;
    };

    const tavo::DnsSdFunctions& dnssd;
    std::vector<Entry> entries;
    std::vector<std::pair<int, tavo::dantekit::ReferenceId>> handedOut; // socket → reference, at the last hand-out
    tavo::dantekit::ReferenceId nextId = 1;
    int processingDepth = 0;
};

/** What browsing learnt about a service, so that resolution asks on the right interface and domain. */
struct dante_env
{
    struct ServiceSeen
    {
        std::string domain;
        uint32_t interfaceIndex = 0;
    };

    dante_runtime& runtime;
    const tavo::DnsSdFunctions& dnssd;
    std::map<std::string, ServiceSeen> services;
};

struct dapi
{
    explicit dapi (const tavo::DnsSdFunctions& functions)
        : dnssd (functions)
    {
    }

    tavo::DnsSdFunctions dnssd;
    dante_runtime runtime{dnssd};
    dante_env env{runtime, dnssd, {}};
};
