#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

/** A byte queue with its own lock: the receive queue of devices and links. Every operation holds
    the lock for its whole duration, so a MIDI or network thread may Put while the message thread
    Finds and Gets. Nothing allocates except Allocate. */
class CRingBuffer
{
public:
    CRingBuffer() = default;
    explicit CRingBuffer (int initialCapacity) { Allocate (initialCapacity); }

    /** Frees the old storage, empties the queue and allocates new storage. */
    bool Allocate (int capacity);

    /** Appends all n bytes if n is strictly less than the free space; otherwise nothing. */
    bool Put (const uint8_t* bytes, int n);

    /** Takes n bytes if at least n are held; dest may be null to only discard them. */
    bool Get (uint8_t* dest, int n);

    /** Searches the held bytes for value; on a hit gives the number of bytes before it. */
    bool Find (uint8_t value, int& offset) const;

    /** Empties the queue without freeing. */
    void Reset();

    int GetCount() const;
    int GetCapacity() const;

private:
    std::unique_ptr<uint8_t[]> storage;
    int capacity = 0;
    int count = 0;
    int writePos = 0;
    int readPos = 0;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (CRingBuffer)
};
