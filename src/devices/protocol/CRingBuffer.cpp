/*
 * Moves bytes through a fixed circular array: writePos marks where the next byte goes, readPos the
 * oldest one held, and count how many are waiting. A reader can Find a delimiter, then Get or
 * discard the bytes up to it. Put and Get handle all n bytes or change nothing.
 */
#include "devices/protocol/CRingBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

bool CRingBuffer::Allocate (int newCapacity)
{
    const juce::ScopedLock sl (lock);
    storage.reset();
    capacity = count = writePos = readPos = 0;

    if (newCapacity <= 0)
        return false;

    storage.reset (new (std::nothrow) uint8_t[(size_t) newCapacity]);
    if (storage == nullptr)
        return false;

    capacity = newCapacity;
    return true;
}

bool CRingBuffer::Put (const uint8_t* bytes, int n)
{
    const juce::ScopedLock sl (lock);
    // An exact fit is refused: with capacity 8 and 3 bytes held, 4 go in but 5 do not. At capacity
    // 0 even n = 0 fails, which keeps the modulo below from dividing by zero.
    if (n < 0 || n >= capacity - count)
        return false;

    // With capacity 8, writePos 6 and n 4, two bytes land at 6 and 7, two at 0 and 1, and writePos
    // becomes 2.
    const int first = std::min (n, capacity - writePos);
    std::memcpy (storage.get() + writePos, bytes, (size_t) first);
    std::memcpy (storage.get(), bytes + first, (size_t) (n - first));
    writePos = (writePos + n) % capacity;
    count += n;
    return true;
}

bool CRingBuffer::Get (uint8_t* dest, int n)
{
    const juce::ScopedLock sl (lock);
    if (n < 0 || n > count)
        return false;

    if (dest != nullptr && n > 0)
    {
        const int first = std::min (n, capacity - readPos);
        std::memcpy (dest, storage.get() + readPos, (size_t) first);
        std::memcpy (dest + first, storage.get(), (size_t) (n - first));
    }

    // Taking 0 bytes succeeds even without storage, so this test keeps the modulo away from
    // capacity 0.
    if (n > 0)
        readPos = (readPos + n) % capacity;
    count -= n;
    return true;
}

bool CRingBuffer::Find (uint8_t value, int& offset) const
{
    const juce::ScopedLock sl (lock);
    // Search the (at most two) contiguous runs with memchr: this sits on the receive path.
    const int first = std::min (count, capacity - readPos);
    if (first > 0)
        if (auto* hit = static_cast<const uint8_t*> (std::memchr (storage.get() + readPos, value, (size_t) first)))
        {
            offset = (int) (hit - (storage.get() + readPos));
            return true;
        }

    const int second = count - first;
    if (second > 0)
        if (auto* hit = static_cast<const uint8_t*> (std::memchr (storage.get(), value, (size_t) second)))
        {
            // A hit in the wrapped part adds the first run, keeping the offset relative to the
            // oldest byte.
            offset = first + (int) (hit - storage.get());
            return true;
        }

    return false;
}

void CRingBuffer::Reset()
{
    const juce::ScopedLock sl (lock);
    count = writePos = readPos = 0;
}

int CRingBuffer::GetCount() const
{
    const juce::ScopedLock sl (lock);
    return count;
}

int CRingBuffer::GetCapacity() const
{
    const juce::ScopedLock sl (lock);
    return capacity;
}
