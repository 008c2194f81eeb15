/*
 * Keeps the table of DNS-SD references and runs their callbacks from the owner's wait loop. The
 * owner fetches the sockets, waits on them and passes the ready ones back; processing then maps
 * each socket to a reference through the pairs recorded at the last hand-out. Callbacks may add or
 * release references while this runs, so a depth counter postpones deallocation until the
 * outermost processing call ends.
 */
#include "devices/links/dante/DanteKitInternal.h"
#include "devices/links/dante/DnsSdApi.h"

#include <algorithm>
#include <new>

using tavo::dantekit::ReferenceId;

void dante_sockets_clear (dante_sockets* sockets)
{
    if (sockets != nullptr)
        sockets->read.count = sockets->write.count = sockets->error.count = 0;
}

int dante_sockets_total (const dante_sockets* sockets)
{
    return sockets == nullptr ? 0 : sockets->read.count + sockets->write.count + sockets->error.count;
}

//==============================================================================
dante_runtime::~dante_runtime()
{
    // Entries marked released but not yet swept are still in the list, so they are deallocated
    // here too.
    for (auto& entry : entries)
        dnssd.DNSServiceRefDeallocate (entry.ref);
}

ReferenceId dante_runtime::add (tavo::dnssd::ServiceRef ref)
{
    const int fd = dnssd.DNSServiceRefSockFD (ref);
    if (fd < 0)
    {
        dnssd.DNSServiceRefDeallocate (ref);
        return 0;
    }

    // Ids start at 1 and are not reused: 0 stays free to mean failure, and a stale id cannot hit a
    // newer entry.
    entries.push_back ({nextId, ref, fd, false});
    return nextId++;
}

void dante_runtime::release (ReferenceId id)
{
    auto it = std::find_if (entries.begin(), entries.end(), [id] (const Entry& e)
                            { return e.id == id; });
    if (id == 0 || it == entries.end())
        return;

    if (processingDepth > 0)
    {
        // Only marked, so that the reference stays valid until the library call running its
        // callback has returned.
        it->released = true;
        return;
    }

    dnssd.DNSServiceRefDeallocate (it->ref);
    entries.erase (it);
}

int dante_runtime::liveCount() const
{
    return (int)std::count_if (entries.begin(), entries.end(), [] (const Entry& e)
                               { return !e.released; });
}

void dante_runtime::sweep()
{
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (it->released)
        {
            dnssd.DNSServiceRefDeallocate (it->ref);
            it = entries.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

//==============================================================================
dante_error dapi_new (dapi** api, const tavo::DnsSdFunctions& dnssd)
{
    if (api == nullptr)
        return DANTE_ERR_ARGUMENT;
    *api = nullptr;

    // The full-name, connection and reconfirm functions are not required here; those three may be
    // null.
    if (dnssd.DNSServiceBrowse == nullptr || dnssd.DNSServiceResolve == nullptr || dnssd.DNSServiceQueryRecord == nullptr || dnssd.DNSServiceProcessResult == nullptr || dnssd.DNSServiceRefSockFD == nullptr || dnssd.DNSServiceRefDeallocate == nullptr || dnssd.TXTRecordContainsKey == nullptr || dnssd.TXTRecordGetValuePtr == nullptr)
        return DANTE_ERR_ARGUMENT;

    *api = new (std::nothrow) dapi (dnssd);
    return *api != nullptr ? DANTE_OK : DANTE_ERR_SYSTEM;
}

void dapi_delete (dapi* api)
{
    // Members are destroyed in reverse order of declaration, so the runtime's destructor can still
    // use the function table it refers to.
    delete api;
}

dante_runtime* dapi_get_runtime (dapi* api)
{
    return api != nullptr ? &api->runtime : nullptr;
}

dante_env* dapi_get_env (dapi* api)
{
    return api != nullptr ? &api->env : nullptr;
}

dante_error dante_runtime_get_sockets_and_timeout (dante_runtime* runtime, dante_sockets* sockets, uint32_t* timeoutMs)
{
    if (runtime == nullptr || sockets == nullptr || timeoutMs == nullptr)
        return DANTE_ERR_ARGUMENT;

    dante_sockets_clear (sockets);
    runtime->handedOut.clear();

    for (auto& entry : runtime->entries)
    {
        if (entry.released)
            continue;
        // On this error the set and handedOut still agree: both hold the first DANTE_MAX_SOCKETS
        // live references.
        if (sockets->read.count == DANTE_MAX_SOCKETS)
            return DANTE_ERR_LIMIT;

        sockets->read.fds[sockets->read.count++] = entry.fd;
        runtime->handedOut.emplace_back (entry.fd, entry.id);
    }

    return DANTE_OK;
}

dante_error dante_runtime_process_with_sockets (dante_runtime* runtime, const dante_sockets* ready)
{
    if (runtime == nullptr || ready == nullptr)
        return DANTE_ERR_ARGUMENT;

    // Only references handed out with that very socket are processed: a socket number may have
    // been reused by a newer reference, and processing one with nothing to read would block.
    std::vector<ReferenceId> due;
    // Collects ids first, each once: socket 7 ready in both the read and error sets gives a single
    // call. The write set is not looked at, since hand-out fills only the read set.
    for (auto* set : {&ready->read, &ready->error})
        for (int i = 0; i < std::min (set->count, DANTE_MAX_SOCKETS); ++i)
            for (auto& [fd, id] : runtime->handedOut)
                if (fd == set->fds[i] && std::find (due.begin(), due.end(), id) == due.end())
                    due.push_back (id);

    ++runtime->processingDepth;
    for (auto id : due)
    {
        // Looked up afresh for each id, because an earlier callback may have grown the list and
        // invalidated iterators, or released this very reference.
        auto it = std::find_if (runtime->entries.begin(), runtime->entries.end(),
                                [id] (const dante_runtime::Entry& e)
                                { return e.id == id; });
        if (it == runtime->entries.end() || it->released)
            continue;

        // A reference whose results cannot be read (its daemon connection broke) would stay
        // readable for ever: let it go.
        if (runtime->dnssd.DNSServiceProcessResult (it->ref) != tavo::dnssd::errNoError)
            runtime->release (id);
    }
    // A nested call leaves the sweep to the outermost one, whose library call may still be using a
    // released reference.
    if (--runtime->processingDepth == 0)
        runtime->sweep();

    return DANTE_OK;
}
