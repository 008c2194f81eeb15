// Requests that need registers read fresh from the converter before they answer (registers, a
// register's read-back, scenes): the reads asked in pieces, asked again while unanswered, and the
// request carried on when all are in.
#include "service/ServiceClient.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterSelection.h"
#include "platform/MillisecondClock.h"

#include <algorithm>

namespace tavo::service
{
namespace
{
    constexpr juce::uint32 askAgainMs = 500;

    void ask (CMidiDevice& device, const std::vector<std::pair<int, int>>& pieces)
    {
        for (const auto& [first, last] : pieces)
            device.RequestRegisters ((uint16_t) first, (uint16_t) last);
    }
} // namespace

void ControlService::readThen (int clientId, const rpc::Request& request, CMidiDevice& device, const std::vector<std::pair<int, int>>& ranges, ReadThen then)
{
    auto pending = std::make_unique<PendingRead>();
    pending->clientId = clientId;
    pending->request = request;
    pending->device = &device;
    for (const auto& [first, last] : ranges)
        for (const auto& piece : readPieces (first, last, device.GetLongAddressing()))
            pending->unanswered.push_back (piece);
    pending->askedAt = tavo::millisecondCounter();
    pending->deadline = pending->askedAt + readBackMs;
    pending->then = std::move (then);
    ask (device, pending->unanswered);
    pendingReads.push_back (std::move (pending));
    finishReads (false);
}

void ControlService::noteReadAnswer (CSysExRegisters& registers, uint16_t first)
{
    // Carried on at the next tick, outside the device's handling of its answer: a request may
    // write (a scene loaded once read).
    for (auto& p : pendingReads)
        if (p->device == &registers)
            p->unanswered.erase (std::remove_if (p->unanswered.begin(), p->unanswered.end(), [first] (const auto& piece)
                                                 { return piece.first == (int) first; }), // an answer starts where its request did
                                 p->unanswered.end());
}

void ControlService::finishReads (bool timeUp)
{
    const auto now = tavo::millisecondCounter();
    std::vector<std::unique_ptr<PendingRead>> finished;
    for (auto it = pendingReads.begin(); it != pendingReads.end();)
    {
        auto& p = **it;
        const bool late = timeUp && (juce::int32) (now - p.deadline) >= 0;
        if (! p.unanswered.empty() && p.device != nullptr && ! late)
        {
            if (timeUp && now - p.askedAt >= askAgainMs)
            {
                p.askedAt = now;
                ask (*p.device, p.unanswered);
            }
            ++it;
            continue;
        }
        finished.push_back (std::move (*it));
        it = pendingReads.erase (it);
    }

    // Carried on outside the loop: a request may read again. A request whose client went is
    // carried out all the same, as a set is: there is only no one to tell.
    for (auto& p : finished)
    {
        if (p->device == nullptr)
            failLater (p->clientId, p->request, rpc::noAnswer, "the converter went away before it answered");
        else if (! p->unanswered.empty())
            failLater (p->clientId, p->request, rpc::noAnswer, "the converter did not answer within " + juce::String (readBackMs / 1000) + " s");
        else
            p->then (p->clientId, *p->device);
        if (auto* client = clientWithId (p->clientId); client != nullptr && client->readClosed && ! awaitsAnswer (*client))
            closeLater (*client, {});
    }
}

void ControlService::answerLater (int clientId, const rpc::Request& request, const juce::var& result)
{
    if (auto* client = clientWithId (clientId); client != nullptr && ! client->closing)
        answer (*client, request, result);
}

void ControlService::failLater (int clientId, const rpc::Request& request, int code, const juce::String& message)
{
    if (auto* client = clientWithId (clientId); client != nullptr && ! client->closing)
        fail (*client, request, code, message);
}
} // namespace tavo::service
