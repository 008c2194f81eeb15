// The simulator's DNS-SD library: it exports the DNS-SD functions the Dante link loads and
// answers from a list of services instead of asking a daemon. Built as libdns_sd.so.1, so that
// the application finds it first when its folder leads LD_LIBRARY_PATH (as `./run` does for
// simulated Dante units). The list comes from TAVO_SIM_DNSSD_SERVICES ("Name=127.0.0.2,...",
// each a unit of the maker) when the library is loaded; tests replace it through the
// fake_dnssd_ functions. Each reference has a pipe that becomes readable while results are
// pending, as the daemon socket does.

#include "devices/links/dante/DnsSdApi.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__ ((visibility ("default")))

using namespace tavo::dnssd;

namespace tavo::dnssd
{
struct ServiceRefRecord
{
    int pipe[2]{-1, -1};
    std::deque<std::function<void()>> pending;
};
} // namespace tavo::dnssd

namespace
{
struct Service
{
    std::string name, manufacturer, host, address;
    bool hasManufacturer = false;
};

std::vector<Service> services;
int interfaces = 1;
bool queryUnsupported = false;
bool noDaemon = false;
int liveRefs = 0;

/** Reads "Name=address,Name=address" into the list: each a unit of the maker whose host is
    "<name>.local.". Entries without a name or an address are skipped. */
void addServicesFrom (const char* text)
{
    std::string rest = text != nullptr ? text : "";
    while (!rest.empty())
    {
        const auto comma = rest.find (',');
        const auto entry = rest.substr (0, comma);
        rest = comma == std::string::npos ? "" : rest.substr (comma + 1);

        const auto equals = entry.find ('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == entry.size())
            continue;
        Service s;
        s.name = entry.substr (0, equals);
        s.manufacturer = "Vark";
        s.hasManufacturer = true;
        s.host = s.name + ".local.";
        s.address = entry.substr (equals + 1);
        services.push_back (s);
    }
}

// Initialised after the list above (same file, later definition), when the library is loaded.
const struct ServicesFromEnvironment
{
    ServicesFromEnvironment() { addServicesFrom (std::getenv ("TAVO_SIM_DNSSD_SERVICES")); }
} servicesFromEnvironment;

ServiceRef newRef()
{
    auto* ref = new ServiceRefRecord();
    if (::pipe2 (ref->pipe, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        delete ref;
        return nullptr;
    }
    ++liveRefs;
    return ref;
}

void post (ServiceRef ref, std::function<void()> result)
{
    ref->pending.push_back (std::move (result));
    const char tick = 1;
    [[maybe_unused]] auto written = ::write (ref->pipe[1], &tick, 1);
}

const Service* findBy (const std::string Service::*field, const char* value)
{
    for (auto& s : services)
        if (value != nullptr && s.*field == value)
            return &s;
    return nullptr;
}

std::vector<unsigned char> txtRecordOf (const Service& s)
{
    std::vector<unsigned char> txt;
    auto add = [&txt] (const std::string& entry)
    {
        txt.push_back ((unsigned char)entry.size());
        txt.insert (txt.end(), entry.begin(), entry.end());
    };
    add ("model=tavo");
    if (s.hasManufacturer)
        add ("mf=" + s.manufacturer);
    return txt;
}

const unsigned char* findEntry (uint16_t length, const void* record, const char* key, uint8_t& entryLength)
{
    auto* p = static_cast<const unsigned char*> (record);
    auto* end = p + length;
    const auto keyLength = std::strlen (key);
    while (p != nullptr && p < end)
    {
        const uint8_t n = *p;
        auto* entry = p + 1;
        if (entry + n > end)
            return nullptr;
        if (n >= keyLength && ::strncasecmp (reinterpret_cast<const char*> (entry), key, keyLength) == 0 && (n == keyLength || entry[keyLength] == '='))
        {
            entryLength = n;
            return entry;
        }
        p = entry + n;
    }
    return nullptr;
}
} // namespace

//==============================================================================
FAKE_EXPORT void fake_dnssd_reset()
{
    services.clear();
    interfaces = 1;
    queryUnsupported = false;
    noDaemon = false;
}

/** Makes browsing fail as Avahi's compatibility layer does when its daemon does not run
    (kDNSServiceErr_Unknown), with the warning it prints unless AVAHI_COMPAT_NOWARN is set. */
FAKE_EXPORT void fake_dnssd_set_no_daemon (int on) { noDaemon = on != 0; }

/** manufacturer nullptr: no manufacturer key; address nullptr: the host name never resolves. */
FAKE_EXPORT void fake_dnssd_add_service (const char* name, const char* manufacturer, const char* host, const char* address)
{
    Service s;
    s.name = name;
    s.hasManufacturer = manufacturer != nullptr;
    s.manufacturer = manufacturer != nullptr ? manufacturer : "";
    s.host = host;
    s.address = address != nullptr ? address : "";
    services.push_back (s);
}

/** Every service is reported once per interface, as on a host with several network interfaces. */
FAKE_EXPORT void fake_dnssd_set_interfaces (int n) { interfaces = n; }

/** Makes DNSServiceQueryRecord fail as Avahi's compatibility layer does. */
FAKE_EXPORT void fake_dnssd_set_query_unsupported (int unsupported) { queryUnsupported = unsupported != 0; }

FAKE_EXPORT int fake_dnssd_live_refs() { return liveRefs; }

/** Adds units as TAVO_SIM_DNSSD_SERVICES lists them. */
FAKE_EXPORT void fake_dnssd_add_services_from (const char* text) { addServicesFrom (text); }

//==============================================================================
FAKE_EXPORT ErrorType DNSServiceBrowse (ServiceRef* sdRef, Flags, uint32_t, const char* regtype, const char*,
                                        BrowseReply* callback, void* context)
{
    if (sdRef == nullptr || callback == nullptr || regtype == nullptr)
        return errBadParam;
    if (noDaemon)
    {
        if (std::getenv ("AVAHI_COMPAT_NOWARN") == nullptr)
            std::fprintf (stderr, "*** WARNING *** The program uses the Apple Bonjour compatibility layer of Avahi.\n");
        return errUnknown;
    }
    auto ref = newRef();
    if (ref == nullptr)
        return errUnknown;

    if (std::strcmp (regtype, "_netaudio-arc._udp") == 0)
    {
        const int total = (int)services.size() * interfaces;
        int n = 0;
        for (auto& s : services)
            for (int i = 1; i <= interfaces; ++i)
            {
                const Flags flags = flagsAdd | (++n < total ? flagsMoreComing : 0);
                const auto name = s.name;
                post (ref, [=]
                      { callback (ref, flags, (uint32_t)i, errNoError, name.c_str(), "_netaudio-arc._udp.", "local.", context); });
            }
    }

    *sdRef = ref;
    return errNoError;
}

FAKE_EXPORT ErrorType DNSServiceConstructFullName (char* fullName, const char* service, const char* regtype, const char* domain)
{
    if (fullName == nullptr || regtype == nullptr || domain == nullptr)
        return errBadParam;
    std::snprintf (fullName, maxDomainName, "%s%s%s%s", service != nullptr ? service : "", service != nullptr ? "." : "", regtype, domain);
    return errNoError;
}

FAKE_EXPORT ErrorType DNSServiceCreateConnection (ServiceRef*) { return errUnsupported; }

FAKE_EXPORT ErrorType DNSServiceProcessResult (ServiceRef ref)
{
    char tick = 0;
    if (ref == nullptr || ::read (ref->pipe[0], &tick, 1) != 1 || ref->pending.empty())
        return errUnknown;

    auto result = std::move (ref->pending.front());
    ref->pending.pop_front();
    result();
    return errNoError;
}

FAKE_EXPORT ErrorType DNSServiceQueryRecord (ServiceRef* sdRef, Flags, uint32_t interfaceIndex, const char* fullName,
                                             uint16_t rrType, uint16_t rrClass, QueryRecordReply* callback, void* context)
{
    if (queryUnsupported)
        return errUnsupported;
    if (sdRef == nullptr || callback == nullptr || fullName == nullptr)
        return errBadParam;
    auto ref = newRef();
    if (ref == nullptr)
        return errUnknown;

    const auto* s = findBy (&Service::host, fullName);
    if (s != nullptr && !s->address.empty() && rrType == typeA)
    {
        uint32_t address = 0;
        ::inet_pton (AF_INET, s->address.c_str(), &address);
        const std::string host = fullName;
        post (ref, [=]
              { callback (ref, flagsAdd, interfaceIndex, errNoError, host.c_str(), rrType, rrClass, 4, &address, 120, context); });
    }

    *sdRef = ref;
    return errNoError;
}

FAKE_EXPORT ErrorType DNSServiceReconfirmRecord (Flags, uint32_t, const char*, uint16_t, uint16_t, uint16_t, const void*)
{
    return errNoError;
}

FAKE_EXPORT void DNSServiceRefDeallocate (ServiceRef ref)
{
    if (ref == nullptr)
        return;
    ::close (ref->pipe[0]);
    ::close (ref->pipe[1]);
    delete ref;
    --liveRefs;
}

FAKE_EXPORT int DNSServiceRefSockFD (ServiceRef ref)
{
    return ref != nullptr ? ref->pipe[0] : -1;
}

FAKE_EXPORT ErrorType DNSServiceResolve (ServiceRef* sdRef, Flags, uint32_t interfaceIndex, const char* name,
                                         const char* regtype, const char* domain, ResolveReply* callback, void* context)
{
    if (sdRef == nullptr || callback == nullptr || name == nullptr || regtype == nullptr || domain == nullptr)
        return errBadParam;
    auto ref = newRef();
    if (ref == nullptr)
        return errUnknown;

    if (const auto* s = findBy (&Service::name, name))
    {
        char full[maxDomainName]{};
        DNSServiceConstructFullName (full, name, regtype, domain);
        const std::string fullName = full, host = s->host;
        const auto txt = txtRecordOf (*s);
        post (ref, [=]
              { callback (ref, 0, interfaceIndex, errNoError, fullName.c_str(), host.c_str(), htons (5645),
                          (uint16_t)txt.size(), txt.data(), context); });
    }

    *sdRef = ref;
    return errNoError;
}

FAKE_EXPORT int TXTRecordContainsKey (uint16_t length, const void* record, const char* key)
{
    uint8_t n = 0;
    return findEntry (length, record, key, n) != nullptr ? 1 : 0;
}

#ifndef FAKE_DNSSD_WITHOUT_TXT_VALUE
FAKE_EXPORT const void* TXTRecordGetValuePtr (uint16_t length, const void* record, const char* key, uint8_t* valueLength)
{
    uint8_t n = 0;
    auto* entry = findEntry (length, record, key, n);
    const auto keyLength = std::strlen (key);
    if (entry == nullptr || n == keyLength)
        return nullptr;
    if (valueLength != nullptr)
        *valueLength = (uint8_t)(n - keyLength - 1);
    return entry + keyLength + 1;
}
#endif
