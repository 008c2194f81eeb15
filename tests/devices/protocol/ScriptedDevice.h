/*
 * Takes over the write callback of a link for as long as the object lives and plays the far end of
 * the register protocol. Each host message is decoded into an address and a field; a write changes
 * the image, while a read is packed into an answer and handed to the link before the callback
 * returns. Tests prepare the public image beforehand and look at the two logs afterwards.
 */
#pragma once

#include "devices/protocol/InMemoryLink.h"

#include <cstdint>
#include <vector>

/** A minimal device behind an InMemoryLink for device-object tests: answers read requests from
    an 8192-byte register image (in the form they came in), applies register writes, and records
    both. Written apart from the host's encoder so that a shared mistake cannot hide. */
class ScriptedDevice
{
public:
    struct Read
    {
        int first, last;
        bool longForm;
        bool operator== (const Read& o) const { return first == o.first && last == o.last && longForm == o.longForm; }
    };

    struct Write
    {
        int address, value;
        bool operator== (const Write& o) const { return address == o.address && value == o.value; }
    };

    explicit ScriptedDevice (InMemoryLink& l, uint16_t connection = 0) : link (l), index (connection)
    {
        // The callback keeps a pointer to this object, so the object must stay where it was built.
        // Messages for other connections of the same link are ignored.
        link.setWriteCallback ([this] (uint16_t i, const uint8_t* bytes, int length)
                               { if (i == index) hostSent (bytes, length); });
    }

    // Removes the callback before its pointer goes stale. The link is held by reference and used
    // here, so it has to outlive this object.
    ~ScriptedDevice() { link.setWriteCallback (nullptr); }

    uint8_t registers[8192] {};
    // When set, reads are still logged but get no answer, which lets a test play a device that has
    // stopped replying.
    bool silent = false;
    std::vector<Read> reads;
    std::vector<Write> writes;

private:
    void hostSent (const uint8_t* m, int length)
    {
        if (length < 8 || m[0] != 0xF0 || m[1] != 0x00 || m[2] != 0x01 || m[3] != 0x54 || m[length - 1] != 0xF7)
            return;
        const int command = (m[4] >> 3) & 0x0F;
        // Low bits of 7 mark the long form; in the short form the same three bits are address bits
        // 7..5.
        const bool longForm = (m[4] & 7) == 7;
        int address, field;
        if (longForm)
        {
            // Example: 01 09 40 50 is 512 + 36 + 2 = 550 with the value 5. A write carries 8 bits
            // of value, a read 16 bits of count.
            address = m[5] << 9 | m[6] << 2 | m[7] >> 5;
            field = command == 0 ? ((m[7] & 0x1F) << 3 | m[8] >> 4) : ((m[7] & 0x1F) << 11 | m[8] << 4 | m[9] >> 3);
        }
        else
        {
            // Example: 01 32 03 is 32 + 12 + 256 = 300 with the value 128 + 1 = 0x81.
            address = (m[4] & 7) * 32 + (m[5] >> 2) + (m[6] & 1) * 256;
            field = (m[5] & 3) << 6 | m[6] >> 1;
        }

        if (command == 0)
        {
            // Logged before the range check, so a write beyond the image still shows up in the
            // log.
            writes.push_back ({ address, field });
            if (address < 8192)
                registers[address] = (uint8_t) field;
        }
        else if (command == 13)
        {
            // The field of a read is the number of registers minus one, hence last = address +
            // field.
            reads.push_back ({ address, address + field, longForm });
            if (! silent)
                answer (address, field, longForm);
        }
    }

    void answer (int address, int count, bool longForm)
    {
        std::vector<uint8_t> out { 0xF0, 0x00, 0x01, 0x54 };
        if (longForm)
        {
            out.insert (out.end(), { 0x77, (uint8_t) ((address >> 9) & 0x7F), (uint8_t) ((address >> 2) & 0x7F),
                                     (uint8_t) ((address & 3) << 5 | ((count >> 11) & 0x1F)),
                                     (uint8_t) ((count >> 4) & 0x7F), (uint8_t) ((count & 0x0F) << 3) });
        }
        else
        {
            out.insert (out.end(), { (uint8_t) (0x70 | ((address >> 5) & 7)), (uint8_t) ((address & 0x1F) << 2 | ((count >> 6) & 3)),
                                     (uint8_t) ((count & 0x3F) << 1 | ((address >> 8) & 1)) });
        }

        // Seven bits per data byte, most significant bit of the first register first.
        int bits = 0, held = 0;
        for (int i = 0; i <= count; ++i)
        {
            const int a = address + i;
            // Addresses beyond the image are answered as 0, so the answer keeps its announced
            // length.
            held = held << 8 | (a < 8192 ? registers[a] : 0);
            bits += 8;
            while (bits >= 7)
            {
                out.push_back ((uint8_t) ((held >> (bits - 7)) & 0x7F));
                bits -= 7;
            }
            // Drops the bits already sent; at most 6 remain, so held never needs more than 14 bits
            // however long the answer is.
            held &= (1 << bits) - 1;
        }
        // Left-aligns the rest: 0xB3 alone gives 0x59 and then 0x40. Seven registers fill eight
        // bytes exactly and need no extra byte.
        if (bits > 0)
            out.push_back ((uint8_t) ((held << (7 - bits)) & 0x7F));
        out.push_back (0xF7);
        link.deliver (index, out);
    }

    InMemoryLink& link;
    uint16_t index;
};
