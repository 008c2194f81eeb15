/*
 * Shapes a device's outgoing bytes according to the chosen faults. post() gives each message a due
 * time and queues it, with garbage in front if asked; flush() moves due entries to the sink,
 * either whole or through line, which emitChunks() cuts into pieces. Callers pass in the time as a
 * 32-bit millisecond count.
 */
#include "simulator/Faults.h"

#include <algorithm>

namespace tavo::sim
{
namespace
{
    // The signed difference survives wrap-around of the counter: now = 5 and due = 4294967290 give
    // 11, so the time is reached. This holds while the two lie less than 2^31 ms apart.
    bool reached (uint32_t now, uint32_t due) { return (int32_t) (now - due) >= 0; }
} // namespace

bool FaultOptions::any() const
{
    return silent || silentAfterMs >= 0 || garbageMax > 0 || chunkMax > 0 || wrongRange || answerDelayMs > 0 || dropAfterMs >= 0;
}

juce::String FaultOptions::describe() const
{
    juce::StringArray parts;
    if (silent)
        parts.add ("--silent");
    // Seconds without trailing zeros: 1500 gives "1.500" and then "1.5"; 2000 gives "2.000", "2."
    // and then "2".
    if (silentAfterMs >= 0)
        parts.add ("--silent-after " + juce::String (silentAfterMs / 1000.0, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."));
    if (garbageMax > 0)
        parts.add ("--garbage " + juce::String (garbageMax));
    if (chunkMax > 0)
        parts.add ("--chunks " + juce::String (chunkMax));
    if (wrongRange)
        parts.add ("--wrong-range");
    if (answerDelayMs > 0)
        parts.add ("--delay " + juce::String (answerDelayMs));
    if (dropAfterMs >= 0)
        parts.add ("--drop-after " + juce::String (dropAfterMs / 1000.0, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."));
    return parts.isEmpty() ? juce::String ("none") : parts.joinIntoString (" ");
}

void Outbox::setFaults (const FaultOptions& options, uint32_t now)
{
    faults = options;
    faultsSince = now;
    // Reseeding makes the same seed and traffic repeat the same garbage and chunk sizes.
    random.setSeed ((juce::int64) options.seed);
}

bool Outbox::isSilent (uint32_t now) const
{
    return faults.silent || (faults.silentAfterMs >= 0 && reached (now, faultsSince + (uint32_t) faults.silentAfterMs));
}

void Outbox::post (Bytes message, bool isAnswer, uint32_t now)
{
    if (isSilent (now))
        return;

    Pending item { now + (isAnswer ? (uint32_t) std::max (0, faults.answerDelayMs) : 0u), {} };
    if (faults.garbageMax > 0)
    {
        const int n = 1 + random.nextInt (faults.garbageMax);
        for (int i = 0; i < n; ++i)
        {
            auto b = (uint8_t) random.nextInt (256);
            // A start byte here would open a false message at the receiver.
            item.bytes.push_back (b == sysex::start ? (uint8_t) 0x55 : b);
        }
    }
    item.bytes.insert (item.bytes.end(), message.begin(), message.end());

    // Keep the queue in order of due time; equal times keep their posting order.
    auto at = std::find_if (pending.begin(), pending.end(), [&] (const Pending& p) { return (int32_t) (p.due - item.due) > 0; });
    // With a delay of 10, an answer posted at 100 is due at 110, so a stream message posted at 105
    // goes ahead of it.
    pending.insert (at, std::move (item));
}

void Outbox::flush (uint32_t now)
{
    if (isSilent (now))
    {
        // Messages queued before the silence began are dropped too, not sent later.
        clear();
        return;
    }

    if (faults.chunkMax <= 0 && ! line.empty()) // chunking was switched off: the held-back tail goes first
    {
        emit (line.data(), (int) line.size());
        line.clear();
    }

    while (! pending.empty() && reached (now, pending.front().due))
    {
        auto bytes = std::move (pending.front().bytes);
        pending.pop_front();
        if (faults.chunkMax > 0)
            line.insert (line.end(), bytes.begin(), bytes.end());
        else
            emit (bytes.data(), (int) bytes.size());
    }

    if (! line.empty())
        emitChunks();
}

void Outbox::emitChunks()
{
    size_t sent = 0;
    while (sent < line.size())
    {
        const size_t left = line.size() - sent;
        const auto size = std::min (left, (size_t) (1 + random.nextInt (std::max (1, faults.chunkMax))));
        // Only a piece that would finish the line may be held back, and only after another has
        // gone out, so each call makes progress. With chunkMax 4 and 10 bytes, pieces of 4 and 3
        // leave 3, which a draw of 3 or 4 makes the tail.
        if (size == left && sent > 0 && random.nextBool())
            break; // the tail waits for the next flush
        emit (line.data() + sent, (int) size);
        sent += size;
    }
    line.erase (line.begin(), line.begin() + (std::ptrdiff_t) sent);
}

void Outbox::emit (const uint8_t* bytes, int length)
{
    if (sink && length > 0)
        sink (bytes, length);
}

void Outbox::clear()
{
    pending.clear();
    line.clear();
}
} // namespace tavo::sim
