/*
 * Finds devices through a DNS-SD browse and reports each one once, however many interfaces it
 * appears on. Browse replies add or remove services; when details are needed, a new service queues
 * for a TXT read, and it is reported only if that reply passes the manufacturer filter. The number
 * of reads at one time is held within a socket budget, and each finished or dropped read lets the
 * next one start. Replies arrive while the owner processes the runtime, so context, callbacks and
 * filter belong before the start. Domains and interfaces are also noted in the shared environment,
 * where device resolution looks them up.
 */
#include "devices/links/dante/DanteKitInternal.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <new>

using tavo::dantekit::ReferenceId;
namespace dnssd = tavo::dnssd;

struct db_browse
{
    /** One advertised device, however many interfaces it is seen on. */
    struct Service
    {
        db_browse* owner = nullptr;
        std::string name;
        // Add replies minus remove replies; the service is dropped when this reaches zero.
        int instances = 0;
        // Remembered so that a removal is passed on only for a device whose arrival was.
        bool reported = false;
        // Zero when no read is running, whether it is still queued or already finished.
        // activeReads counts the others.
        ReferenceId detailsRead = 0;
    };

    db_browse (dante_env& e, unsigned t)
        : env (e)
        , types (t)
    {
    }

    // Every running request holds a pointer to this object or to one of its services as its reply
    // context, so the requests are released before that memory goes.
    ~db_browse()
    {
        for (auto& s : services)
            env.runtime.release (s->detailsRead);
        env.runtime.release (browseId);
    }

    bool filterSet() const
    {
        return std::any_of (std::begin (filter), std::end (filter), [] (uint8_t b)
                            { return b != 0; });
    }

    // A filter forces the TXT read even without the details flag, because the manufacturer is
    // found only in that record.
    bool needsDetails() const { return (types & DB_BROWSE_TYPE_DEVICE_DETAILS) != 0 || filterSet(); }

    bool passesFilter (uint16_t txtLength, const unsigned char* txt) const
    {
        if (!filterSet())
            return true;
        if (txt == nullptr || env.dnssd.TXTRecordContainsKey (txtLength, txt, tavo::dantekit::manufacturerKey) == 0)
            return false;

        uint8_t length = 0;
        auto* value = env.dnssd.TXTRecordGetValuePtr (txtLength, txt, tavo::dantekit::manufacturerKey, &length);
        // TXT values carry a length and no closing zero, hence the length test and memcmp. A
        // filter of four letters gives wanted = 4, so a six-byte value starting with the same
        // letters is refused. strnlen also copes with a filter that fills all eight bytes.
        const auto wanted = ::strnlen (reinterpret_cast<const char*> (filter), sizeof (filter));
        return value != nullptr && length == wanted && std::memcmp (value, filter, wanted) == 0;
    }

    Service* find (const char* name)
    {
        for (auto& s : services)
            if (s->name == name)
                return s.get();
        return nullptr;
    }

    int activeReads() const
    {
        return (int)std::count_if (services.begin(), services.end(), [] (auto& s)
                                   { return s->detailsRead != 0; });
    }

    // The node points into the given string, so the string must outlive the callback.
    void report (const std::string& name, db_node_change change)
    {
        const db_node node{DB_NODE_TYPE_DEVICE, name.c_str()};
        if (onNodeChanged != nullptr)
            onNodeChanged (this, &node, change);
    }

    void socketsChanged()
    {
        if (onSocketsChanged != nullptr)
            onSocketsChanged (this);
    }

    // Only the first sighting creates a service. Seen on two interfaces, a device has instances =
    // 2; the first removal leaves 1 and reports nothing, and the second drops it.
    void serviceAdded (const char* name, const char* domain, uint32_t interfaceIndex)
    {
        if (auto* known = find (name))
        {
            ++known->instances;
            return;
        }

        auto service = std::make_unique<Service>();
        service->owner = this;
        service->name = name;
        service->instances = 1;
        // Recorded before any read is started, since startWaitingReads takes the domain and
        // interface from here, as does opening a device by name later.
        env.services[name] = {domain != nullptr ? domain : tavo::dantekit::defaultDomain, interfaceIndex};
        services.push_back (std::move (service));

        if (needsDetails())
        {
            waiting.push_back (services.back().get());
            startWaitingReads();
        }
        else
        {
            services.back()->reported = true;
            report (services.back()->name, DB_NODE_CHANGE_ADDED);
        }
    }

    void serviceRemoved (const char* name)
    {
        auto* service = find (name);
        if (service == nullptr || --service->instances > 0)
            return;

        // Name and state are copied because the erase below frees the service, while the report
        // still needs them.
        const std::string gone = service->name;
        const bool wasReported = service->reported;
        env.runtime.release (service->detailsRead);
        // The queue holds plain pointers, so the entry must leave it before the service is freed.
        waiting.erase (std::remove (waiting.begin(), waiting.end(), service), waiting.end());
        services.erase (std::find_if (services.begin(), services.end(), [service] (auto& s)
                                      { return s.get() == service; }));
        env.services.erase (gone);

        // If the removed service was being read, its place in the budget is free again. The report
        // comes last, when the lists are already consistent.
        startWaitingReads();
        if (wasReported)
            report (gone, DB_NODE_CHANGE_REMOVED);
    }

    /** Reads the details of waiting devices while the socket budget allows. */
    void startWaitingReads()
    {
        bool started = false;
        // The 1 stands for the browse's own socket. With maxSockets = 18, a read starts while 16
        // are active (17 < 18) but not while 17 are (18 < 18 fails).
        while (!waiting.empty() && 1 + activeReads() < maxSockets)
        {
            auto* service = waiting.front();
            waiting.pop_front();

            const auto& seen = env.services[service->name];
            dnssd::ServiceRef ref = nullptr;
            if (env.dnssd.DNSServiceResolve (&ref, 0, seen.interfaceIndex, service->name.c_str(),
                                             tavo::dantekit::serviceType, seen.domain.c_str(),
                                             &detailsReply, service) == dnssd::errNoError)
            {
                service->detailsRead = env.runtime.add (ref);
                started = started || service->detailsRead != 0;
            }
        }
        // The owner is told once per batch, not once per read.
        if (started)
            socketsChanged();
    }

    static void TAVO_DNSSD_API browseReply (dnssd::ServiceRef, dnssd::Flags flags, uint32_t interfaceIndex,
                                            dnssd::ErrorType error, const char* name, const char*,
                                            const char* domain, void* context)
    {
        auto* browse = static_cast<db_browse*> (context);
        if (error != dnssd::errNoError || name == nullptr)
            return;

        // DNS-SD uses one callback for both directions: without the add flag, the service has gone
        // from that interface.
        if ((flags & dnssd::flagsAdd) != 0)
            browse->serviceAdded (name, domain, interfaceIndex);
        else
            browse->serviceRemoved (name);
    }

    static void TAVO_DNSSD_API detailsReply (dnssd::ServiceRef, dnssd::Flags, uint32_t, dnssd::ErrorType error,
                                             const char*, const char*, uint16_t, uint16_t txtLength,
                                             const unsigned char* txt, void* context)
    {
        auto* service = static_cast<Service*> (context);
        auto* browse = service->owner;
        // The first reply is enough. A DNS-SD resolve keeps running until it is released, so it
        // would go on holding a socket; zeroing the id lowers activeReads, which lets
        // startWaitingReads below fill the place.
        browse->env.runtime.release (service->detailsRead);
        service->detailsRead = 0;

        const bool accepted = error == dnssd::errNoError && !service->reported && browse->passesFilter (txtLength, txt);
        service->reported = service->reported || accepted;
        const std::string name = service->name;

        browse->startWaitingReads();
        // Needed even when no new read started, because the set has just lost a socket.
        browse->socketsChanged();
        if (accepted)
            browse->report (name, DB_NODE_CHANGE_ADDED);
    }

    dante_env& env;
    unsigned types;
    int maxSockets = DANTE_MAX_SOCKETS;
    void* context = nullptr;
    db_browse_node_changed_fn* onNodeChanged = nullptr;
    db_browse_sockets_changed_fn* onSocketsChanged = nullptr;
    uint8_t filter[8]{};
    ReferenceId browseId = 0;
    // Held by pointer so that a service keeps its address when the vector grows; the queue and the
    // reply contexts rely on that.
    std::vector<std::unique_ptr<Service>> services;
    std::deque<Service*> waiting;
};

dante_error db_browse_new (dante_env* env, unsigned browseTypes, db_browse** browse)
{
    if (browse == nullptr)
        return DANTE_ERR_ARGUMENT;
    *browse = nullptr;
    if (env == nullptr || (browseTypes & DB_BROWSE_TYPE_DEVICES) == 0)
        return DANTE_ERR_ARGUMENT;

    *browse = new (std::nothrow) db_browse (*env, browseTypes);
    return *browse != nullptr ? DANTE_OK : DANTE_ERR_SYSTEM;
}

void db_browse_delete (db_browse* browse)
{
    delete browse;
}

// Accepts 1 to DANTE_MAX_SOCKETS. A limit of 1 leaves room for the browse alone, so no details are
// read. Lowering it does not stop reads already running.
dante_error db_browse_set_max_sockets (db_browse* browse, int maxSockets)
{
    if (browse == nullptr || maxSockets < 1 || maxSockets > DANTE_MAX_SOCKETS)
        return DANTE_ERR_ARGUMENT;
    browse->maxSockets = maxSockets;
    return DANTE_OK;
}

void db_browse_set_context (db_browse* browse, void* context)
{
    if (browse != nullptr)
        browse->context = context;
}

void* db_browse_get_context (const db_browse* browse)
{
    return browse != nullptr ? browse->context : nullptr;
}

void db_browse_set_node_changed_callback (db_browse* browse, db_browse_node_changed_fn* callback)
{
    if (browse != nullptr)
        browse->onNodeChanged = callback;
}

void db_browse_set_sockets_changed_callback (db_browse* browse, db_browse_sockets_changed_fn* callback)
{
    if (browse != nullptr)
        browse->onSocketsChanged = callback;
}

void db_browse_get_sockets (const db_browse* browse, dante_sockets* sockets)
{
    if (browse == nullptr || sockets == nullptr)
        return;

    // An id of zero means no request. Released entries are skipped because their sockets must not
    // be waited on, and sockets that do not fit in the set are left out.
    auto add = [&] (ReferenceId id)
    {
        for (auto& entry : browse->env.runtime.entries)
            if (entry.id == id && id != 0 && !entry.released && sockets->read.count < DANTE_MAX_SOCKETS)
                sockets->read.fds[sockets->read.count++] = entry.fd;
    };

    add (browse->browseId);
    for (auto& s : browse->services)
        add (s->detailsRead);
}

void db_browse_set_manufacturer_filter (db_browse* browse, const uint8_t manufacturer[8])
{
    // The size comes from the member, because the array parameter is really a pointer and its
    // sizeof would be the pointer's.
    if (browse != nullptr && manufacturer != nullptr)
        std::memcpy (browse->filter, manufacturer, sizeof (browse->filter));
}

void db_browse_config_init_defaults (db_browse_config* config)
{
    if (config != nullptr)
        *config = {0, nullptr};
}

dante_error db_browse_start_config (db_browse* browse, const db_browse_config* config)
{
    if (browse == nullptr || config == nullptr)
        return DANTE_ERR_ARGUMENT;
    // One start per browse: a second call while the first is registered would lose the id needed
    // to release it.
    if (browse->browseId != 0)
        return DANTE_ERR_STATE;

    dnssd::ServiceRef ref = nullptr;
    const auto error = browse->env.dnssd.DNSServiceBrowse (&ref, 0, config->interfaceIndex, tavo::dantekit::serviceType,
                                                           config->domain, &db_browse::browseReply, browse);
    if (error != dnssd::errNoError)
        return error;

    browse->browseId = browse->env.runtime.add (ref);
    if (browse->browseId == 0)
        return DANTE_ERR_SYSTEM;

    browse->socketsChanged();
    return DANTE_OK;
}
