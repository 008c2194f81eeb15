/*
 * Talks to the kernel mixer driver through fixed-size byte buffers. OpenDriver obtains the handle,
 * and everything sent afterwards goes through request, which fails while there is none. Each
 * operation packs its arguments at fixed offsets, sends one request code and unpacks the reply
 * from the same layout. Card kinds are cached after the first successful answer, while the open
 * marks are mere bookkeeping for the MIDI link and send nothing to the driver.
 */
#include "devices/links/pcie/CMixerAPI.h"

#include "devices/protocol/DeviceIdentity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Buffered requests of device type 1D; every integer little-endian, every unlisted byte 0.
constexpr uint32_t requestMidiOpen = 0x001D4C80;
constexpr uint32_t requestMidiClose = 0x001D4C84;
constexpr uint32_t requestMidiRead = 0x001D4C88;
constexpr uint32_t requestMidiWrite = 0x001D8C8C;
constexpr uint32_t requestGetControl = 0x001D4C40;
constexpr uint32_t requestSetControl = 0x001D8C44;
constexpr uint32_t requestCardInfo = 0x001D8FCC;

constexpr uint16_t controlRequestMarker = 51;
// Two 32-bit fields, card and byte count, precede the data, giving 2056 bytes for reads and writes
// alike.
constexpr size_t midiRequestSize = 8 + CMixerAPI::midiDataSize;
constexpr size_t controlRequestSize = 20;
// Used for both directions. Of the reply this code reads the kind at offset 4, the bus at 6 and
// the slot at 12.
constexpr size_t cardInfoSize = 16;

void put16 (uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t) v;
    p[1] = (uint8_t) (v >> 8);
}

// Low half first: 0x11223344 is stored as 44 33 22 11, whatever the byte order of the machine.
void put32 (uint8_t* p, uint32_t v)
{
    put16 (p, v);
    put16 (p + 2, v >> 16);
}

uint16_t get16 (const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }
// The upper half is widened to uint32_t before the shift; as a promoted int, a value of 0x8000 or
// more would overflow into the sign bit.
uint32_t get32 (const uint8_t* p) { return get16 (p) | ((uint32_t) get16 (p + 2) << 16); }

// card (u16), line (u16), 51 (u16), control (u16), 0, 0, value size (u32), value (u32)
void buildControlRequest (uint8_t* r, int card, int line, int control, uint32_t valueSize, uint32_t value)
{
    std::memset (r, 0, controlRequestSize);
    put16 (r, (uint32_t) card);
    put16 (r + 2, (uint32_t) line);
    put16 (r + 4, controlRequestMarker);
    put16 (r + 6, (uint32_t) control);
    put32 (r + 12, valueSize);
    put32 (r + 16, value);
}
} // namespace

CMixerAPI::CMixerAPI (tavo::XkMixerDriver& d) : driver (d) {}

CMixerAPI::~CMixerAPI() = default;

// The single gate to the driver: a missing handle counts as a failed request, so callers need no
// check of their own.
bool CMixerAPI::request (uint32_t code, const void* input, size_t inputSize, void* output, size_t outputSize)
{
    return handle != nullptr && handle->control (code, input, inputSize, output, outputSize);
}

int CMixerAPI::OpenDriver()
{
    // Drops an earlier handle first, so a failed reopening leaves the object closed with device
    // number -1.
    handle.reset();
    deviceNumber = -1;
    for (int d = 0; d < 8; ++d)
    {
        if ((handle = driver.open (d)) != nullptr)
        {
            deviceNumber = d;
            return 0;
        }
    }
    return 1;
}

uint16_t CMixerAPI::GetCardKind (int card)
{
    if (! validCard (card))
        return 0;
    // 0 means "not known yet", so a card that failed to answer is asked again on the next call.
    if (cardKinds[card] != 0)
        return cardKinds[card];

    uint8_t in[cardInfoSize] = {};
    uint8_t out[cardInfoSize] = {};
    put32 (in, (uint32_t) card);
    if (! request (requestCardInfo, in, sizeof (in), out, sizeof (out)))
        return 0;

    cardKinds[card] = get16 (out + 4);
    return cardKinds[card];
}

int CMixerAPI::GetControl (int card, int line, int control, uint32_t& value)
{
    // Cleared before the request so that a caller ignoring the result reads 0 on failure, as the
    // version log and GetCardDescription do.
    value = 0;
    uint8_t in[controlRequestSize], out[controlRequestSize] = {};
    // A read announces a value size of 4 and sends 0 as the value; the reply has the same layout,
    // with the result at offset 16. SetControl announces a size of 0 and puts its value in that
    // same field.
    buildControlRequest (in, card, line, control, 4, 0);
    if (! request (requestGetControl, in, sizeof (in), out, sizeof (out)))
        return 1;

    value = get32 (out + 16);
    return 0;
}

int CMixerAPI::SetControl (int card, int line, int control, uint32_t value)
{
    uint8_t in[controlRequestSize];
    buildControlRequest (in, card, line, control, 0, value);
    return request (requestSetControl, in, sizeof (in), nullptr, 0) ? 0 : 1;
}

int CMixerAPI::GetCardDescription (int card, char* name, char* description)
{
    uint8_t in[cardInfoSize] = {};
    uint8_t out[cardInfoSize] = {};
    put32 (in, (uint32_t) card);
    if (! request (requestCardInfo, in, sizeof (in), out, sizeof (out)))
        return 1;

    const uint16_t kind = get16 (out + 4);
    // The request goes out for whatever number is passed, so the range check is needed here to
    // protect the cache array.
    if (validCard (card) && cardKinds[card] == 0)
        cardKinds[card] = kind;
    std::snprintf (name, descriptionSize, "%s", tavo::pcieCardName (kind));

    uint32_t serial = 0;
    // The result may be ignored: a failure leaves serial at 0, and the location falls back to bus
    // and slot when serialText returns nothing.
    GetControl (card, lineCard, controlSerial, serial);

    // Holds 24 characters and the terminator; snprintf cuts off longer text.
    char location[25];
    if (const auto text = tavo::serialText (serial); text.isNotEmpty())
        std::snprintf (location, sizeof (location), "%s", text.toRawUTF8());
    else
        std::snprintf (location, sizeof (location), "Bus %d Slot %d", (int) get16 (out + 6), (int) get32 (out + 12));

    const int link = kind & 0xFF;
    // Kind 97 needs its own test because its low byte is neither 20 nor 22.
    const bool thunderbolt = link == 20 || link == 22 || kind == 97;
    std::snprintf (description, descriptionSize, "%s (%s)", thunderbolt ? "Thunderbolt" : "PCIe", location);
    return 0;
}

bool CMixerAPI::MidiOpen (int card)
{
    uint8_t in[4];
    put32 (in, (uint32_t) card);
    return request (requestMidiOpen, in, sizeof (in), nullptr, 0);
}

bool CMixerAPI::MidiClose (int card)
{
    uint8_t in[4];
    put32 (in, (uint32_t) card);
    return request (requestMidiClose, in, sizeof (in), nullptr, 0);
}

bool CMixerAPI::MidiRead (int card, uint8_t* buffer, int capacity, int& count)
{
    count = 0;
    // card, capacity, data area in; card, byte count, data out (the same buffer).
    uint8_t in[midiRequestSize] = {};
    uint8_t out[midiRequestSize] = {};
    put32 (in, (uint32_t) card);
    // The request always offers the full data area; the caller's capacity is applied only when
    // copying out.
    put32 (in + 4, midiDataSize);
    if (! request (requestMidiRead, in, sizeof (in), out, sizeof (out)))
        return false;

    const uint32_t returned = get32 (out + 4);
    // The smallest of three limits wins: 300 bytes returned with a capacity of 100 give 100. A
    // negative capacity counts as 0, and the bound of 2048 keeps both the copy inside out and the
    // cast to int exact.
    const int n = (int) std::min<uint32_t> ({ returned, (uint32_t) midiDataSize, (uint32_t) std::max (capacity, 0) });
    if (n > 0)
        std::memcpy (buffer, out + 8, (size_t) n);
    count = n;
    return true;
}

bool CMixerAPI::MidiWrite (int card, const uint8_t* bytes, int length)
{
    // A message longer than one request's data area goes in several requests.
    uint8_t in[midiRequestSize];
    int done = 0;
    // The body runs before the test, so a length of 0 still sends one request with a count of 0. A
    // length of 5000 goes out as 2048, 2048 and 904 bytes.
    do
    {
        const int n = std::min (length - done, midiDataSize);
        // Cleared on each round so that a short last piece does not carry bytes of the piece
        // before it.
        std::memset (in, 0, sizeof (in));
        put32 (in, (uint32_t) card);
        put32 (in + 4, (uint32_t) n);
        if (n > 0)
            std::memcpy (in + 8, bytes + done, (size_t) n);
        // Stops at the first failure; pieces sent earlier have already gone to the driver, so
        // false does not mean that nothing was written.
        if (! request (requestMidiWrite, in, sizeof (in), nullptr, 0))
            return false;
        done += n;
    } while (done < length);
    return true;
}

// Numbers outside 0..7 are ignored, matching IsCardOpen, which reports them as closed.
void CMixerAPI::SetCardOpen (int card, bool open)
{
    if (validCard (card))
        cardOpen[card] = open;
}
