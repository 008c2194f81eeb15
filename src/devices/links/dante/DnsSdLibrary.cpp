/*
 * Loads the first DNS-SD library that opens and fills the function table from it, all or nothing.
 * The candidate names come from a process-wide override if one is installed, otherwise from a list
 * for the platform. The override is shared state behind a lock, while the library and the table
 * belong to the caller. The library must stay open for as long as the table is used.
 */
#include "devices/links/dante/DnsSdLibrary.h"

#include "platform/Notifier.h"

#include <cstdlib>

namespace tavo
{
namespace
{
    juce::CriticalSection overrideLock;
    std::unique_ptr<juce::StringArray> overrideNames;

    template <typename Fn>
    bool resolve (juce::DynamicLibrary& library, const char* name, Fn*& slot)
    {
        slot = reinterpret_cast<Fn*> (library.getFunction (name));
        if (slot != nullptr)
            return true;

        notifyUser (name, "GetProcAddress failed");
        return false;
    }
} // namespace

juce::StringArray getDnsSdLibraryNames()
{
    {
        const juce::ScopedLock sl (overrideLock);
        // Copied while the lock is held, so the caller's list survives the override being removed.
        if (overrideNames != nullptr)
            return *overrideNames;
    }
#if JUCE_LINUX || JUCE_BSD
    return {"libdns_sd.so.1"};
#else
    return {"dante_dnssd.dll", "dnssd.dll"};
#endif
}

ScopedDnsSdLibraryNames::ScopedDnsSdLibraryNames (juce::StringArray names)
{
    const juce::ScopedLock sl (overrideLock);
    // Overrides do not stack: a second object replaces the first one's names, and destroying
    // either restores the platform's list.
    overrideNames = std::make_unique<juce::StringArray> (std::move (names));
}

ScopedDnsSdLibraryNames::~ScopedDnsSdLibraryNames()
{
    const juce::ScopedLock sl (overrideLock);
    overrideNames.reset();
}

bool loadDnsSdFunctions (juce::DynamicLibrary& library, DnsSdFunctions& functions)
{
    // Cleared before the library closes, so that no pointer into an unloaded library remains if
    // loading fails.
    functions = {};
    library.close();

#if JUCE_LINUX || JUCE_BSD
    // Avahi's compatibility library warns on the terminal at every use unless told not to before
    // it is loaded; a user who set the variable keeps their own value.
    static const bool quiet = setenv ("AVAHI_COMPAT_NOWARN", "1", 0) == 0;
    juce::ignoreUnused (quiet);
#endif

    bool loaded = false;
    for (auto& name : getDnsSdLibraryNames())
        if ((loaded = library.open (name)))
            break;

    if (!loaded)
        return false;

    auto& f = functions;
    // The chain stops at the first missing function, so the user sees one message even if several
    // are absent.
    const bool complete = resolve (library, "DNSServiceBrowse", f.DNSServiceBrowse) && resolve (library, "DNSServiceConstructFullName", f.DNSServiceConstructFullName) && resolve (library, "DNSServiceCreateConnection", f.DNSServiceCreateConnection) && resolve (library, "DNSServiceProcessResult", f.DNSServiceProcessResult) && resolve (library, "DNSServiceQueryRecord", f.DNSServiceQueryRecord) && resolve (library, "DNSServiceReconfirmRecord", f.DNSServiceReconfirmRecord) && resolve (library, "DNSServiceRefDeallocate", f.DNSServiceRefDeallocate) && resolve (library, "DNSServiceRefSockFD", f.DNSServiceRefSockFD) && resolve (library, "DNSServiceResolve", f.DNSServiceResolve) && resolve (library, "TXTRecordContainsKey", f.TXTRecordContainsKey) && resolve (library, "TXTRecordGetValuePtr", f.TXTRecordGetValuePtr);
    if (complete)
        return true;

    // Functions resolved before the missing one would dangle once the library is closed.
    functions = {};
    library.close();
    return false;
}
} // namespace tavo
