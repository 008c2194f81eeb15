#pragma once

#include "simulator/Codec.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>

namespace tavo::sim
{
/** Misbehaviour a test or the command line can switch on. */
struct FaultOptions
{
    bool silent = false;     // sends nothing at all
    int silentAfterMs = -1;  // goes silent this long after the faults were set
    int garbageMax = 0;      // 1..garbageMax stray bytes (never F0) before each message
    int chunkMax = 0;        // messages leave in random pieces of 1..chunkMax bytes
    bool wrongRange = false; // read answers carry another range than the one asked for
    int answerDelayMs = 0;   // read answers leave this much later
    int dropAfterMs = -1;    // the connection is dropped this long after it opened
    uint32_t seed = 1;       // for the garbage bytes and chunk sizes

    bool any() const;
    /** "none", or the active faults in command-line terms. */
    juce::String describe() const;
};

/** Everything the device sends passes through here on its way to the transport: answers wait
    out their delay, garbage is put between messages, messages are cut into random pieces, and
    a silent device sends nothing. Messages never overtake each other within one kind, and a
    piece of one message is never mixed into another. Not thread-safe: the device serialises it. */
class Outbox
{
public:
    using Sink = std::function<void (const uint8_t* bytes, int length)>;

    void setSink (Sink newSink) { sink = std::move (newSink); }
    void setFaults (const FaultOptions& options, uint32_t now);
    const FaultOptions& getFaults() const { return faults; }

    bool isSilent (uint32_t now) const;

    /** Queues a message; answers are held back by the answer delay. */
    void post (Bytes message, bool isAnswer, uint32_t now);

    /** Sends what is due. In chunk mode the last piece may wait for the next flush, so that a
        reader sees a message arrive in two parts. */
    void flush (uint32_t now);

    /** Forgets everything not yet sent (a connection went away). */
    void clear();

    bool hasPending() const { return ! pending.empty() || ! line.empty(); }

private:
    struct Pending
    {
        uint32_t due;
        Bytes bytes;
    };

    void emit (const uint8_t* bytes, int length);
    void emitChunks();

    std::deque<Pending> pending;
    Bytes line;
    FaultOptions faults;
    uint32_t faultsSince = 0;
    juce::Random random { 1 };
    Sink sink;
};
} // namespace tavo::sim
