#pragma once

#include "service/ClientTransport.h"
#include "service/ControlService.h"

namespace tavo::service
{
/** One connected client, whatever its transport: what it sent that is not yet a whole line,
    what it subscribed to, and the transport its answers go through. */
struct ControlService::Client
{
    int id = 0;
    std::unique_ptr<ClientTransport> transport;
    std::string input;        // the start of a line not ended yet
    juce::uint32 connectedAt = 0;
    juce::uint32 partialSince = 0; // when input began to hold a partial line; 0 when empty
    bool sentARequest = false;
    bool closing = false;
    bool dropped = false;     // it did not read what it was sent: nothing more is queued for it
    bool readClosed = false;  // the client shut its sending side: answered, then closed
    std::set<juce::String> subscriptions; // converters
    juce::String meterConverter;
    juce::uint32 meterIntervalMs = 0; // 0: no meters
    juce::uint32 meterDueAt = 0;
};

/** A set waiting for the converter to answer the read-back of its registers. */
struct ControlService::PendingSet
{
    int clientId = 0;
    rpc::Request request;
    CMidiDevice* device = nullptr;
    juce::String converter;
    values::ValueRef ref;
    struct Written
    {
        uint8_t byte = 0, mask = 0; // the value's bits of the register, as written
    };
    std::map<int, Written> wanted;   // register: what the set wrote into it
    std::set<int> unanswered;        // registers whose answer has not come
    std::map<int, uint8_t> heard;    // register: what the converter answered after the write
    uint32_t writes = 0;             // the device's write count once the set was written
    juce::uint32 deadline = 0, askedAt = 0;
};
/** A request waiting for the converter to answer reads of its registers, then carried on. */
struct ControlService::PendingRead
{
    int clientId = 0;
    rpc::Request request;
    CMidiDevice* device = nullptr;
    std::vector<std::pair<int, int>> unanswered; // the pieces read, first..last
    juce::uint32 deadline = 0, askedAt = 0;
    ReadThen then;
};
} // namespace tavo::service
