/*
 * Resolves a named device to its IPv4 addresses in two DNS-SD steps: the service gives a host
 * name, then a query for that host's address records gives the addresses. Each change to the
 * address list calls the device's changed callback, and the receiver fetches the list itself. The
 * query stays open after the first answer, so addresses can still come and go until the device is
 * closed. The dr_devices object owns the devices opened on it and deletes those left over.
 */
#include "devices/links/dante/DanteKitInternal.h"
#include "devices/links/dante/DanteNetwork.h"

#include <algorithm>
#include <cstring>
#include <new>

using tavo::dantekit::ReferenceId;
namespace dnssd = tavo::dnssd;

struct dr_devices
{
    explicit dr_devices (dante_env& e)
        : env (e)
    {
    }
    // Only declared here, because dr_device is still incomplete at this point and deleting it
    // would not run its destructor.
    ~dr_devices();

    dante_env& env;
    void* context = nullptr;
    std::vector<dr_device*> open;
};

struct dr_device_open_config
{
    std::string name;
};

/** A device being resolved: its service is resolved to a host name, the host name to addresses. */
struct dr_device
{
    dr_device (dr_devices& o, std::string n)
        : owner (o)
        , name (std::move (n))
    {
    }

    // At most one of the two requests is live, since resolveReply releases the first before it
    // starts the second. Both carry this object as their reply context, so neither may outlive it.
    ~dr_device()
    {
        owner.env.runtime.release (resolveId);
        owner.env.runtime.release (queryId);
    }

    void changed (unsigned changes)
    {
        if (onChanged != nullptr)
            onChanged (this, changes);
    }

    // Adds only new addresses, in the order found, and makes one call for the whole batch: if A is
    // known, {A, B} appends B and calls once, while {A} calls nothing.
    void addressesFound (const std::vector<uint32_t>& found)
    {
        bool added = false;
        for (auto address : found)
            if (std::find (addresses.begin(), addresses.end(), address) == addresses.end())
            {
                addresses.push_back (address);
                added = true;
            }

        if (added)
            changed (DR_DEVICE_CHANGE_ADDRESSES);
    }

    // The same change flag is used for a loss, so a receiver can find the list empty when it asks.
    void addressGone (uint32_t address)
    {
        auto it = std::find (addresses.begin(), addresses.end(), address);
        if (it == addresses.end())
            return;
        addresses.erase (it);
        changed (DR_DEVICE_CHANGE_ADDRESSES);
    }

    static void TAVO_DNSSD_API resolveReply (dnssd::ServiceRef, dnssd::Flags, uint32_t interfaceIndex, dnssd::ErrorType error,
                                             const char*, const char* hostTarget, uint16_t, uint16_t,
                                             const unsigned char*, void* context)
    {
        auto* device = static_cast<dr_device*> (context);
        // Once the address query runs, further resolve replies are ignored, so a second query
        // cannot replace its id.
        if (error != dnssd::errNoError || hostTarget == nullptr || device->queryId != 0)
            return;

        auto& env = device->owner.env;
        env.runtime.release (device->resolveId);
        device->resolveId = 0;

        dnssd::ServiceRef ref = nullptr;
        // The query goes out on the interface that answered the resolve. If it cannot be started,
        // the code below looks the host up at once, inside this callback; an empty result then
        // makes no call.
        if (env.dnssd.DNSServiceQueryRecord (&ref, 0, interfaceIndex, hostTarget, dnssd::typeA, dnssd::classIN,
                                             &queryReply, device) == dnssd::errNoError)
        {
            device->queryId = env.runtime.add (ref);
            return;
        }

        // Some DNS-SD libraries (Avahi's compatibility layer) cannot query records: ask the
        // system's resolver for the host instead.
        device->addressesFound (tavo::lookUpIPv4Addresses (hostTarget));
    }

    static void TAVO_DNSSD_API queryReply (dnssd::ServiceRef, dnssd::Flags flags, uint32_t, dnssd::ErrorType error,
                                           const char*, uint16_t rrType, uint16_t rrClass, uint16_t rdLength,
                                           const void* rdata, uint32_t, void* context)
    {
        auto* device = static_cast<dr_device*> (context);
        // An IPv4 address record holds exactly four bytes, so any other length is not copied.
        if (error != dnssd::errNoError || rrType != dnssd::typeA || rrClass != dnssd::classIN || rdLength != 4 || rdata == nullptr)
            return;

        uint32_t address = 0;
        // Copied byte by byte because rdata need not be aligned for a 32-bit read; the bytes stay
        // in network order.
        std::memcpy (&address, rdata, 4);
        if ((flags & dnssd::flagsAdd) != 0)
            device->addressesFound ({address});
        else
            device->addressGone (address);
    }

    dr_devices& owner;
    std::string name;
    void* context = nullptr;
    dr_device_changed_fn* onChanged = nullptr;
    ReferenceId resolveId = 0, queryId = 0;
    std::vector<uint32_t> addresses;
};

dr_devices::~dr_devices()
{
    // Deletes directly instead of calling dr_device_close, which would erase from this vector
    // while the loop walks it.
    for (auto* device : open)
        delete device;
}

dante_error dr_devices_new_dapi (dapi* api, dr_devices** devices)
{
    if (devices == nullptr)
        return DANTE_ERR_ARGUMENT;
    *devices = nullptr;
    if (api == nullptr)
        return DANTE_ERR_ARGUMENT;

    *devices = new (std::nothrow) dr_devices (api->env);
    return *devices != nullptr ? DANTE_OK : DANTE_ERR_SYSTEM;
}

void dr_devices_delete (dr_devices* devices)
{
    delete devices;
}

void dr_devices_set_context (dr_devices* devices, void* context)
{
    if (devices != nullptr)
        devices->context = context;
}

void* dr_devices_get_context (const dr_devices* devices)
{
    return devices != nullptr ? devices->context : nullptr;
}

// The name is copied, so the caller's buffer may go afterwards. A null or empty name is refused
// and leaves *config null.
dante_error dr_device_open_config_new (const char* deviceName, dr_device_open_config** config)
{
    if (config == nullptr)
        return DANTE_ERR_ARGUMENT;
    *config = nullptr;
    if (deviceName == nullptr || *deviceName == 0)
        return DANTE_ERR_ARGUMENT;

    *config = new (std::nothrow) dr_device_open_config{deviceName};
    return *config != nullptr ? DANTE_OK : DANTE_ERR_SYSTEM;
}

void dr_device_open_config_free (dr_device_open_config* config)
{
    delete config;
}

dante_error dr_device_open_with_config (dr_devices* devices, const dr_device_open_config* config, dr_device** device)
{
    if (device == nullptr)
        return DANTE_ERR_ARGUMENT;
    *device = nullptr;
    if (devices == nullptr || config == nullptr)
        return DANTE_ERR_ARGUMENT;

    auto& env = devices->env;
    // A device the browse has seen is resolved in the domain and on the interface where it was
    // first seen. Any other name falls back to the default domain and interface 0, meaning all
    // interfaces.
    dante_env::ServiceSeen seen{tavo::dantekit::defaultDomain, 0};
    if (auto it = env.services.find (config->name); it != env.services.end())
        seen = it->second;

    auto* opened = new (std::nothrow) dr_device (*devices, config->name);
    if (opened == nullptr)
        return DANTE_ERR_SYSTEM;

    dnssd::ServiceRef ref = nullptr;
    // The new device is the reply context, so it is created first and deleted again if the request
    // fails. The DNS-SD error is returned unchanged.
    const auto error = env.dnssd.DNSServiceResolve (&ref, 0, seen.interfaceIndex, config->name.c_str(),
                                                    tavo::dantekit::serviceType, seen.domain.c_str(),
                                                    &dr_device::resolveReply, opened);
    if (error != dnssd::errNoError)
    {
        delete opened;
        return error;
    }

    opened->resolveId = env.runtime.add (ref);
    if (opened->resolveId == 0)
    {
        delete opened;
        return DANTE_ERR_SYSTEM;
    }

    // Listed only once its request is registered, so the failure paths above can delete the device
    // without touching the list.
    devices->open.push_back (opened);
    *device = opened;
    return DANTE_OK;
}

void dr_device_close (dr_device* device)
{
    if (device == nullptr)
        return;

    auto& open = device->owner.open;
    // Taken off the owner's list before it is deleted, otherwise dr_devices_delete would delete it
    // a second time.
    open.erase (std::remove (open.begin(), open.end(), device), open.end());
    delete device;
}

void dr_device_set_context (dr_device* device, void* context)
{
    if (device != nullptr)
        device->context = context;
}

void* dr_device_get_context (const dr_device* device)
{
    return device != nullptr ? device->context : nullptr;
}

void dr_device_set_changed_callback (dr_device* device, dr_device_changed_fn* callback)
{
    if (device != nullptr)
        device->onChanged = callback;
}

// A null array is accepted only with a capacity of zero. On an argument error *count is left as it
// was.
dante_error dr_device_get_addresses (const dr_device* device, unsigned* count, uint32_t* addresses)
{
    if (device == nullptr || count == nullptr || (addresses == nullptr && *count > 0))
        return DANTE_ERR_ARGUMENT;

    // Extra addresses are left out without an error: with room for 2 and 3 known, the first two
    // are written and *count becomes 2.
    const auto n = std::min<size_t> (*count, device->addresses.size());
    std::copy_n (device->addresses.begin(), n, addresses);
    *count = (unsigned)n;
    return DANTE_OK;
}
