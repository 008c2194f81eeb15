// The receive path: link -> receive queue -> one message at a time -> register image.
// Nothing here allocates; it runs on every timer tick and inside every wait.

#include "devices/protocol/CSysExRegisters.h"
#include "devices/protocol/RegisterMap.h"

#include "log/ProgramLog.h"
#include "platform/MillisecondClock.h"

#include <algorithm>

using namespace tavo::sysex;

namespace
{
// Seven register bytes travel in eight data bytes, most significant bit first. Output byte k of a
// group takes its top bits from data byte k and its low bits from data byte k + 1. Data bytes are
// used as received, not masked to seven bits.
inline void unpackGroup (const uint8_t* d, uint8_t* out) noexcept
{
    out[0] = (uint8_t) ((d[0] << 1) | (d[1] >> 6));
    out[1] = (uint8_t) ((d[1] << 2) | (d[2] >> 5));
    out[2] = (uint8_t) ((d[2] << 3) | (d[3] >> 4));
    out[3] = (uint8_t) ((d[3] << 4) | (d[4] >> 3));
    out[4] = (uint8_t) ((d[4] << 5) | (d[5] >> 2));
    out[5] = (uint8_t) ((d[5] << 6) | (d[6] >> 1));
    out[6] = (uint8_t) ((d[6] << 7) | d[7]);
}

/** Unpacks n bytes; reads data bytes up to packedLength (n) - 1 at most. */
void unpack (const uint8_t* data, uint8_t* out, int n) noexcept
{
    int i = 0;
    for (; n >= 7; n -= 7, i += 8, out += 7)
        unpackGroup (data + i, out);

    for (int s = 1; n > 0; --n, ++s, ++i)
        *out++ = (uint8_t) ((data[i] << s) | (data[i + 1] >> (7 - s)));
}
} // namespace

bool CSysExRegisters::Service()
{
    changed = false;
    if (link == nullptr)
        return false;

    if (! link->IsOpen (connectionIndex) && ! link->Start (connectionIndex))
        return false;

    bool readFailed = false;
    for (;;)
    {
        int n = 0;
        if (! link->Read (connectionIndex, scratch, maxChunk, n))
        {
            receiveQueue.Reset();
            inMessage = false;
            readFailed = true;
            break;
        }
        if (n <= 0)
            break;

        lastReceiveTime = tavo::millisecondCounter();
        receiveQueue.Put (scratch, n); // a chunk that does not fit is dropped whole
    }

    bool processedMessage = false;
    ExtractMessages (processedMessage);

    if (tavo::millisecondCounter() - lastReceiveTime > silenceTimeoutMs)
    {
        logLine (">>> Service: No message from device for 3 seconds! <<<");
        lastReceiveTime = tavo::millisecondCounter();
        inMessage = false;
        return false;
    }

    if (readFailed)
    {
        inMessage = false;
        return false;
    }

    const bool alive = Poll (processedMessage);
    if (! alive)
        inMessage = false;
    return alive;
}

void CSysExRegisters::ExtractMessages (bool& processedMessage)
{
    for (;;)
    {
        int offset = 0;
        if (! inMessage)
        {
            if (! receiveQueue.Find (messageStart, offset))
            {
                // Bytes before the next F0 are never part of a message. Dropping them now rather
                // than when that F0 arrives keeps line noise from filling the queue for good.
                receiveQueue.Reset();
                return;
            }
            receiveQueue.Get (nullptr, offset);
            inMessage = true;
        }

        if (! receiveQueue.Find (messageEnd, offset))
        {
            // A message is at most maxChunk bytes: once that many wait without an F7 they can only
            // be cut off and dropped, so do it now instead of letting them block the queue.
            if (receiveQueue.GetCount() < maxChunk)
                return;
            receiveQueue.Get (nullptr, maxChunk);
            inMessage = false;
            processedMessage = true;
            continue;
        }

        const int length = std::min (offset + 1, maxChunk);
        if (! receiveQueue.Get (scratch, length))
            return;

        ParseMessage (scratch, length);
        inMessage = false;
        processedMessage = true;
    }
}

bool CSysExRegisters::ParseMessage (const uint8_t* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        return false;

    int p = 0;
    while (p < length && bytes[p] != messageStart && bytes[p] != 0)
        ++p;

    if (p >= length || bytes[p] != messageStart || bytes[length - 1] != messageEnd)
        return false;
    if (length - p < 5 || bytes[p + 1] != (uint8_t) (protocolHeaderWord & 0xFF) || bytes[p + 2] != (uint8_t) (protocolHeaderWord >> 8) || bytes[p + 3] != protocolHeaderByte)
        return false;

    const uint8_t* m = bytes + p;
    const uint8_t commandByte = m[4];
    const bool longForm = isLongForm (commandByte);

    // Writes and requests echoed by a device are ignored.
    if (commandNumber (commandByte) != commandReadAnswer)
        return true;

    ++answerCount; // malformed answers count too: a waiting reader sees that something came back

    const int dataOffset = p + (longForm ? longAnswerDataOffset : shortAnswerDataOffset);
    if (dataOffset >= length)
        return false; // the address and count fields run into the end of the message

    uint16_t start = 0, countField = 0;
    if (longForm)
    {
        start = (uint16_t) (((m[5] & 0x7F) << 9) | ((m[6] & 0x7F) << 2) | ((m[7] >> 5) & 3));
        countField = (uint16_t) (((m[7] & 0x1F) << 11) | ((m[8] & 0x7F) << 4) | ((m[9] >> 3) & 0x0F));
    }
    else
    {
        start = (uint16_t) ((commandByte & 7) * 32 + ((m[5] >> 2) & 0x1F) + ((m[6] & 1) ? 256 : 0));
        countField = (uint16_t) ((m[5] & 3) * 64 + ((m[6] >> 1) & 0x3F));
    }

    const auto n = (uint16_t) (countField + 1);
    if (n >= scratchSize)
        return false;

    // The F7 must follow the data at once; data that would run past the message is missing.
    const int endPosition = dataOffset + packedLength (n);
    if (endPosition >= length || bytes[endPosition] != messageEnd)
        return true;

    lastAnswerAddress = start;
    StoreAnswer (start, bytes + dataOffset, n);
    return true;
}

void CSysExRegisters::StoreAnswer (uint16_t start, const uint8_t* data, int n)
{
    // Bytes beyond the register space are not stored, and such an answer raises no callback.
    const int stored = std::clamp (imageSize - (int) start, 0, n);
    const bool listened = ! listeners.isEmpty();
    answering = { false, false, start, stored, 0 };
    if (stored > 0)
    {
        std::copy (image + start, image + start + stored, previous);
        unpack (data, image + start, stored);
        std::copy (image + start, image + start + stored, answered);
        KeepLaterWrites (start, stored);
    }

    const int end = start + stored;
    if ((watchedAddressA >= start && watchedAddressA < end) || (watchedAddressB >= start && watchedAddressB < end))
        changed = true;

    // The device may report A5 in its host-mode register; the image keeps 0 instead.
    if (REG_HOST_MODE >= start && REG_HOST_MODE < end && image[REG_HOST_MODE] == tavo::hostModeFromDevice)
        image[REG_HOST_MODE] = 0;

    if (listened)
    {
        answering.active = true;
        AnnounceAnswer (start, stored, stored == n);
        answering.active = false;
    }
}

bool CSysExRegisters::AnsweredAfter (uint32_t writesAtLeast, int address, uint8_t& byte) const
{
    if (! answering.active || ! answering.requested || answering.writesBefore < writesAtLeast
        || address < answering.first || address >= answering.first + answering.count)
        return false;
    byte = answered[address - answering.first];
    return true;
}

void CSysExRegisters::KeepLaterWrites (uint16_t start, int stored)
{
    const auto last = (uint16_t) (start + stored - 1);
    int i = 0;
    while (i < pendingReadCount && ! (pendingReads[i].first == start && pendingReads[i].last == last))
        ++i;
    if (i == pendingReadCount)
        return; // a block the device sends on its own, or a request pushed out
    const auto writesBefore = pendingReads[i].writesBefore;
    answering.requested = true;
    answering.writesBefore = writesBefore;
    std::move (pendingReads + i + 1, pendingReads + pendingReadCount, pendingReads + i);
    --pendingReadCount;
    if (writesBefore == writeCount)
        return;
    for (int k = 0; k < stored; ++k)
        if (lastWriteOf[start + k] > writesBefore)
            image[start + k] = previous[k];
}

void CSysExRegisters::AnnounceAnswer (uint16_t start, int stored, bool whole)
{
    for (int i = 0; i < stored; ++i)
        NoteChange (start + i, previous[i], tavo::ChangeOrigin::deviceAnswer);
    if (whole)
        listeners.call ([&] (tavo::RegisterListener& l)
                        { l.answerStored (*this, start, stored); });
}
