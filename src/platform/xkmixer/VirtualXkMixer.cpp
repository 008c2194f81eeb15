/*
 * Plays the kernel mixer driver in memory. A request made through an open handle ends in handle(),
 * which logs it, checks its sizes and fixed fields and answers from the card table that the
 * setters fill. One lock guards cards, device flags, open counts and the log, and it is held for
 * the whole request, so a MIDI channel runs under it; a PipeChannel has a second lock for its own
 * bytes. A card has to be added before requests for it are accepted, and its MIDI opened before
 * reads and writes are.
 */
#include "platform/xkmixer/VirtualXkMixer.h"

#include <algorithm>
#include <cstring>

namespace tavo
{
namespace
{
    // The request table, written out here on its own so a mistake in the host's copy shows.
    constexpr uint32_t midiOpen = 0x001D4C80, midiClose = 0x001D4C84, midiRead = 0x001D4C88,
                       midiWrite = 0x001D8C8C, getControlCode = 0x001D4C40, setControlCode = 0x001D8C44,
                       cardInfo = 0x001D8FCC;
    // A MIDI buffer is a card number (4 bytes), a count (4 bytes) and the data: 4 + 4 + 2048 =
    // 2056.
    constexpr size_t midiBufferSize = 2056, midiDataSize = 2048, controlSize = 20, cardInfoSize = 16;
    constexpr uint16_t controlMarker = 51;

    // Fields are little-endian and put together byte by byte, so neither the alignment of the
    // buffer nor the byte order of the machine matters: the bytes 33 00 (hex) read as 51, the
    // control marker.
    uint16_t u16 (const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }
    uint32_t u32 (const uint8_t* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }
    void put16 (uint8_t* p, uint16_t v) { p[0] = (uint8_t) v; p[1] = (uint8_t) (v >> 8); }
    void put32 (uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (uint8_t) (v >> (8 * i)); }

    bool allZero (const uint8_t* p, size_t n) { return std::all_of (p, p + n, [] (uint8_t b) { return b == 0; }); }
} // namespace

//==============================================================================
void VirtualXkMixer::PipeChannel::setHostWriteHandler (Handler h)
{
    const juce::ScopedLock sl (lock);
    handler = std::move (h);
}

void VirtualXkMixer::PipeChannel::deliver (const uint8_t* bytes, int length)
{
    const juce::ScopedLock sl (lock);
    waiting.insert (waiting.end(), bytes, bytes + length);
}

void VirtualXkMixer::PipeChannel::fromHost (const uint8_t* bytes, int length)
{
    // The handler is copied under the lock and called after its release. Another thread can go on
    // delivering while it runs, and a handler that replaces itself does not destroy the function
    // being executed.
    Handler h;
    {
        const juce::ScopedLock sl (lock);
        h = handler;
    }
    if (h)
        h (bytes, length);
}

int VirtualXkMixer::PipeChannel::toHost (uint8_t* dest, int capacity)
{
    const juce::ScopedLock sl (lock);
    // Takes what fits and leaves the rest in order for the next read: with 3000 bytes waiting and
    // room for 2048, one read returns 2048 and the next 952. An empty pipe returns 0, which is not
    // a failure.
    const int n = std::min (capacity, (int) waiting.size());
    std::copy_n (waiting.begin(), n, dest);
    waiting.erase (waiting.begin(), waiting.begin() + n);
    return n;
}

//==============================================================================
class VirtualXkMixer::Handle : public XkMixerDevice
{
public:
    // Keeps only the driver, not the device number it was opened with, so handles of different
    // devices reach the same cards.
    explicit Handle (VirtualXkMixer& d) : driver (d) {}

    bool control (uint32_t code, const void* input, size_t inputSize, void* output, size_t outputSize) override
    {
        return driver.handle (code, static_cast<const uint8_t*> (input), inputSize, static_cast<uint8_t*> (output), outputSize);
    }

private:
    VirtualXkMixer& driver;
};

VirtualXkMixer::VirtualXkMixer()
{
    devicesPresent[0] = true;
}

void VirtualXkMixer::setDevicePresent (int deviceNumber, bool present)
{
    const juce::ScopedLock sl (lock);
    if (deviceNumber >= 0 && deviceNumber < (int) devicesPresent.size())
        devicesPresent[(size_t) deviceNumber] = present;
}

int VirtualXkMixer::getOpenCount (int deviceNumber) const
{
    const juce::ScopedLock sl (lock);
    return deviceNumber >= 0 && deviceNumber < (int) openCounts.size() ? openCounts[(size_t) deviceNumber] : 0;
}

std::unique_ptr<XkMixerDevice> VirtualXkMixer::open (int deviceNumber)
{
    const juce::ScopedLock sl (lock);
    if (deviceNumber < 0 || deviceNumber >= (int) devicesPresent.size() || ! devicesPresent[(size_t) deviceNumber])
        return nullptr;
    // Counts successful opens only; closing a handle does not lower it.
    ++openCounts[(size_t) deviceNumber];
    return std::make_unique<Handle> (*this);
}

void VirtualXkMixer::addCard (int card, uint16_t kind, uint16_t bus, uint32_t slot)
{
    const juce::ScopedLock sl (lock);
    jassert (card >= 0 && card < maxCards);
    auto& c = cards[(size_t) card];
    // Adding a card number again starts from nothing: controls, open state and forced failures are
    // gone, and the old pipe is released, so a pointer taken from getPipe() earlier must not be
    // used any more.
    c = Card();
    c.present = true;
    c.kind = kind;
    c.bus = bus;
    c.slot = slot;
    c.pipe = std::make_shared<PipeChannel>();
    // Both pointers share one pipe at first. setMidiChannel() replaces only the channel, so
    // getPipe() then still returns the pipe, which no longer carries the card's traffic.
    c.channel = c.pipe;
}

void VirtualXkMixer::setControl (int card, int line, int control, uint32_t value)
{
    const juce::ScopedLock sl (lock);
    // Works for a card that is not present yet, but addCard() would wipe the value, so add the
    // card first.
    cards[(size_t) card].controls[{ line, control }] = value;
}

bool VirtualXkMixer::getControl (int card, int line, int control, uint32_t& value) const
{
    const juce::ScopedLock sl (lock);
    const auto& controls = cards[(size_t) card].controls;
    const auto found = controls.find ({ line, control });
    // A control that nobody has set is reported as missing, and value is left as the caller had
    // it.
    if (found == controls.end())
        return false;
    value = found->second;
    return true;
}

void VirtualXkMixer::setMidiChannel (int card, std::shared_ptr<MidiChannel> channel)
{
    const juce::ScopedLock sl (lock);
    // Neither channel is opened or closed here and the card's open state stays. Install a channel
    // before the host opens MIDI, or it never gets its open() call. MIDI requests call through
    // this pointer, so it must not be null.
    cards[(size_t) card].channel = std::move (channel);
}

VirtualXkMixer::PipeChannel* VirtualXkMixer::getPipe (int card)
{
    const juce::ScopedLock sl (lock);
    return cards[(size_t) card].pipe.get();
}

void VirtualXkMixer::setMidiOpenFails (int card, bool fails)
{
    const juce::ScopedLock sl (lock);
    cards[(size_t) card].openFails = fails;
}

void VirtualXkMixer::setMidiReadFails (int card, bool fails)
{
    const juce::ScopedLock sl (lock);
    cards[(size_t) card].readFails = fails;
}

void VirtualXkMixer::setClaimedReadCount (int card, int count)
{
    const juce::ScopedLock sl (lock);
    cards[(size_t) card].claimedReadCount = count;
}

bool VirtualXkMixer::isMidiOpen (int card) const
{
    const juce::ScopedLock sl (lock);
    return cards[(size_t) card].midiOpen;
}

std::vector<VirtualXkMixer::Request> VirtualXkMixer::getRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests;
}

void VirtualXkMixer::clearRequests()
{
    const juce::ScopedLock sl (lock);
    requests.clear();
}

VirtualXkMixer::Card* VirtualXkMixer::presentCard (uint32_t card)
{
    // The number is unsigned, so one comparison covers the range. The result points into the card
    // table; use it only while the lock is held.
    return card < (uint32_t) maxCards && cards[card].present ? &cards[card] : nullptr;
}

bool VirtualXkMixer::handle (uint32_t code, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize)
{
    const juce::ScopedLock sl (lock);
    // Logged as refused before any check, so requests that fail below show in the log too.
    // accept() marks the last entry, and the lock keeps other threads from adding one in between.
    requests.push_back ({ code, std::vector<uint8_t> (in, in + inSize), outSize, false });

    auto accept = [this] { requests.back().accepted = true; return true; };

    switch (code)
    {
        case midiOpen:
        case midiClose:
        {
            // The size is checked before the card number is read, so a short input is never read
            // past its end.
            if (inSize != 4 || outSize != 0)
                return false;
            auto* card = presentCard (u32 (in));
            if (card == nullptr)
                return false;
            if (code == midiOpen)
            {
                // A forced failure is tested first, so the channel's open() is not called for it.
                if (card->openFails || ! card->channel->open())
                    return false;
                card->midiOpen = true;
            }
            else if (card->midiOpen)
            {
                // The channel is closed only if it was open. Closing a card that is not open is
                // still accepted, without a call to the channel.
                card->channel->close();
                card->midiOpen = false;
            }
            return accept();
        }

        case midiRead:
        {
            // The host states the room for data in the count field, and it has to be exactly 2048.
            if (inSize != midiBufferSize || outSize != midiBufferSize || u32 (in + 4) != midiDataSize)
                return false;
            const auto number = u32 (in);
            auto* card = presentCard (number);
            if (card == nullptr || ! card->midiOpen || card->readFails)
                return false;
            // Cleared first, so the bytes after the data that toHost() copies are zero.
            std::memset (out, 0, outSize);
            const int n = card->channel->toHost (out + 8, (int) midiDataSize);
            put32 (out, number);
            // A claimed count changes only this field, not the data: with 3 bytes waiting and a
            // claim of 5000, the host reads 5000 here, then 3 real bytes and zeros.
            put32 (out + 4, card->claimedReadCount >= 0 ? (uint32_t) card->claimedReadCount : (uint32_t) n);
            return accept();
        }

        case midiWrite:
        {
            if (inSize != midiBufferSize || outSize != 0)
                return false;
            auto* card = presentCard (u32 (in));
            const auto count = u32 (in + 4);
            // The buffer always has its full size and count says how much of it is data. The limit
            // keeps the channel from reading beyond the 2056 bytes.
            if (card == nullptr || ! card->midiOpen || count > midiDataSize)
                return false;
            card->channel->fromHost (in + 8, (int) count);
            return accept();
        }

        case getControlCode:
        case setControlCode:
        {
            const bool isGet = code == getControlCode;
            if (inSize != controlSize || outSize != (isGet ? controlSize : 0))
                return false;
            // The card is at byte 0, the line at 2, the marker at 4, the control at 6 and the
            // value at 16; the other fields are fixed, and the one at 12 differs between get and
            // set.
            if (u16 (in + 4) != controlMarker || u16 (in + 8) != 0 || u16 (in + 10) != 0 || u32 (in + 12) != (isGet ? 4u : 0u))
                return false;
            auto* card = presentCard (u16 (in));
            if (card == nullptr)
                return false;

            const std::pair<int, int> key { u16 (in + 2), u16 (in + 6) };
            if (! isGet)
            {
                card->controls[key] = u32 (in + 16);
                return accept();
            }
            const auto found = card->controls.find (key);
            // Reading a control without a value is refused, not answered with 0. A set creates the
            // control, so a get after it succeeds.
            if (found == card->controls.end())
                return false;
            // The answer repeats the request, with only the last four bytes replaced by the value.
            std::memcpy (out, in, controlSize);
            put32 (out + 16, found->second);
            return accept();
        }

        case cardInfo:
        {
            if (inSize != cardInfoSize || outSize != cardInfoSize || ! allZero (in + 4, cardInfoSize - 4))
                return false;
            const auto number = u32 (in);
            auto* card = presentCard (number);
            if (card == nullptr)
                return false;
            // Bytes 8 to 11 are not written below and stay zero.
            std::memset (out, 0, outSize);
            put32 (out, number);
            put16 (out + 4, card->kind);
            put16 (out + 6, card->bus);
            put32 (out + 12, card->slot);
            return accept();
        }

        default:
            return false;
    }
}
} // namespace tavo
