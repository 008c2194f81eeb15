#pragma once

#include "devices/protocol/CSysExRegisters.h"
#include "devices/protocol/InMemoryLink.h"

#include <functional>
#include <vector>

/** The engine with a Poll that counts and can be told to fail or to do something. */
class TestRegisters : public CSysExRegisters
{
public:
    using CSysExRegisters::AttachLink;
    using CSysExRegisters::SetLongAddressing;

    bool Poll (bool gotMessage) override
    {
        ++polls;
        lastPollGotMessage = gotMessage;
        if (onPoll)
            onPoll();
        return pollResult;
    }

    bool isInMessage() const { return inMessage; }
    int queuedBytes() const { return receiveQueue.GetCount(); }

    int polls = 0;
    bool lastPollGotMessage = false;
    bool pollResult = true;
    std::function<void()> onPoll;
};

/** An engine attached to an open in-memory link that records every message the host writes. */
struct AttachedEngine
{
    AttachedEngine()
    {
        link.setWriteCallback ([this] (uint16_t, const uint8_t* bytes, int length) {
            written.emplace_back (bytes, bytes + length);
            if (onWrite)
                onWrite (written.back());
        });
        link.Start (0);
        engine.AttachLink (&link, 0);
    }

    /** Delivers bytes and pumps once. */
    bool receive (const std::vector<uint8_t>& bytes)
    {
        link.deliver (0, bytes);
        return engine.Service();
    }

    InMemoryLink link;
    TestRegisters engine;
    std::vector<std::vector<uint8_t>> written;
    std::function<void (const std::vector<uint8_t>&)> onWrite;
};
