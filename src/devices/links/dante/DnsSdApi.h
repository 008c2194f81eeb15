/*
 * Describes the DNS-SD library's binary interface and gathers its entry points in a table of
 * function pointers. An operation starts by filling in a ServiceRef and registering a reply
 * callback; its socket becomes readable when a reply waits, and processing the result then runs
 * the callback. Deallocating the reference ends the operation. The signatures, the calling
 * convention and the values must match the library exactly, because the compiler cannot check them
 * against functions found by name at run time.
 */
#pragma once

#include <cstdint>

/*  The DNS-SD C interface (the one mDNSResponder and Avahi's compatibility library export),
    declared here because the library is only loaded at run time and its header is not needed
    to build. Only the types, constants and functions the Dante kit uses are declared. */

#if defined(_WIN32)
#define TAVO_DNSSD_API __stdcall
#else
#define TAVO_DNSSD_API
#endif

namespace tavo::dnssd
{
// Left incomplete on purpose of the interface: callers can pass the handle around but not look
// inside or copy what it points to.
struct ServiceRefRecord;
using ServiceRef = ServiceRefRecord*;
using Flags = uint32_t;
using ErrorType = int32_t;

// Set in a reply when further replies are already queued, so a receiver can wait for the last
// before refreshing.
constexpr Flags flagsMoreComing = 0x1;
// In browse and query replies, set means the item appeared and clear means it went away.
constexpr Flags flagsAdd = 0x2;

// Success is zero and the failures are negative, so compare with this value rather than testing
// for a positive code.
constexpr ErrorType errNoError = 0;
constexpr ErrorType errUnknown = -65537;
constexpr ErrorType errNoSuchName = -65538;
constexpr ErrorType errBadParam = -65540;
constexpr ErrorType errUnsupported = -65544;

// An IPv4 address record, whose data is four bytes in network byte order.
constexpr uint16_t typeA = 1;
constexpr uint16_t classIN = 1;
// Size of buffer a full name needs, with escapes and the terminating zero included.
constexpr int maxDomainName = 1009;

using BrowseReply = void TAVO_DNSSD_API (ServiceRef, Flags, uint32_t interfaceIndex, ErrorType,
                                         const char* serviceName, const char* regtype,
                                         const char* replyDomain, void* context);

using ResolveReply = void TAVO_DNSSD_API (ServiceRef, Flags, uint32_t interfaceIndex, ErrorType,
                                          const char* fullName, const char* hostTarget,
                                          uint16_t portNetworkOrder, uint16_t txtLength,
                                          const unsigned char* txtRecord, void* context);

using QueryRecordReply = void TAVO_DNSSD_API (ServiceRef, Flags, uint32_t interfaceIndex, ErrorType,
                                              const char* fullName, uint16_t rrType, uint16_t rrClass,
                                              uint16_t rdLength, const void* rdata, uint32_t ttl,
                                              void* context);

using BrowseFn = ErrorType TAVO_DNSSD_API (ServiceRef*, Flags, uint32_t interfaceIndex, const char* regtype,
                                           const char* domain, BrowseReply*, void* context);
using ConstructFullNameFn = ErrorType TAVO_DNSSD_API (char* fullName, const char* service,
                                                      const char* regtype, const char* domain);
using CreateConnectionFn = ErrorType TAVO_DNSSD_API (ServiceRef*);
using ProcessResultFn = ErrorType TAVO_DNSSD_API (ServiceRef);
using QueryRecordFn = ErrorType TAVO_DNSSD_API (ServiceRef*, Flags, uint32_t interfaceIndex, const char* fullName,
                                                uint16_t rrType, uint16_t rrClass, QueryRecordReply*, void* context);
using ReconfirmRecordFn = ErrorType TAVO_DNSSD_API (Flags, uint32_t interfaceIndex, const char* fullName,
                                                    uint16_t rrType, uint16_t rrClass, uint16_t rdLength,
                                                    const void* rdata);
using RefDeallocateFn = void TAVO_DNSSD_API (ServiceRef);
using RefSockFDFn = int TAVO_DNSSD_API (ServiceRef);
using ResolveFn = ErrorType TAVO_DNSSD_API (ServiceRef*, Flags, uint32_t interfaceIndex, const char* name,
                                            const char* regtype, const char* domain, ResolveReply*, void* context);
using TXTRecordContainsKeyFn = int TAVO_DNSSD_API (uint16_t txtLength, const void* txtRecord, const char* key);
using TXTRecordGetValuePtrFn = const void* TAVO_DNSSD_API (uint16_t txtLength, const void* txtRecord,
                                                           const char* key, uint8_t* valueLength);
} // namespace tavo::dnssd

namespace tavo
{
/** The DNS-SD functions resolved from the loaded library. */
struct DnsSdFunctions
{
    // Returns once the browse is registered; services arrive later through the callback, when
    // results are processed.
    dnssd::BrowseFn* DNSServiceBrowse = nullptr;
    // Escapes dots and other special characters in the service name, which plain joining of the
    // three parts would not do.
    dnssd::ConstructFullNameFn* DNSServiceConstructFullName = nullptr;
    dnssd::CreateConnectionFn* DNSServiceCreateConnection = nullptr;
    // Blocks when no reply is waiting, so call it only after the reference's socket has become
    // readable.
    dnssd::ProcessResultFn* DNSServiceProcessResult = nullptr;
    dnssd::QueryRecordFn* DNSServiceQueryRecord = nullptr;
    dnssd::ReconfirmRecordFn* DNSServiceReconfirmRecord = nullptr;
    // Also closes the reference's socket, whose number the system may then give to a newer one.
    dnssd::RefDeallocateFn* DNSServiceRefDeallocate = nullptr;
    // The socket belongs to the library: wait on it, but do not read from it or close it.
    dnssd::RefSockFDFn* DNSServiceRefSockFD = nullptr;
    dnssd::ResolveFn* DNSServiceResolve = nullptr;
    dnssd::TXTRecordContainsKeyFn* TXTRecordContainsKey = nullptr;
    // The result points into the TXT record itself and has no terminating zero, so use valueLength
    // and keep the record alive.
    dnssd::TXTRecordGetValuePtrFn* TXTRecordGetValuePtr = nullptr;
};
} // namespace tavo
