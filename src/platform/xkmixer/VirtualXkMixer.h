#pragma once

#include "platform/xkmixer/XkMixerDriver.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace tavo
{
/** A mixer driver in memory, for tests and the simulator. It checks every request against the
    driver's request table byte for byte (codes, buffer sizes, fixed fields) and refuses what does
    not match; it holds up to eight cards with their kind, bus, slot and mixer controls, and gives
    each card a MIDI channel behind which a device can answer.
    Handles opened from it must be closed before it is destroyed. Thread-safe. */
class VirtualXkMixer : public XkMixerDriver
{
public:
    /** What sits behind a card's MIDI channel. Called with the driver's lock held, on the thread
        that issues the requests. */
    class MidiChannel
    {
    public:
        virtual ~MidiChannel() = default;
        virtual bool open() { return true; }
        virtual void close() {}

        /** Bytes the host wrote to the card. */
        virtual void fromHost (const uint8_t* bytes, int length) = 0;

        /** Copies at most capacity bytes that wait for the host; returns how many. */
        virtual int toHost (uint8_t* dest, int capacity) = 0;
    };

    /** The default channel: a byte pipe. What the host writes goes to a handler; bytes passed to
        deliver wait until the host reads them. deliver may be called from any thread. */
    class PipeChannel : public MidiChannel
    {
    public:
        using Handler = std::function<void (const uint8_t* bytes, int length)>;
        void setHostWriteHandler (Handler h);
        void deliver (const uint8_t* bytes, int length);
        void deliver (const std::vector<uint8_t>& bytes) { deliver (bytes.data(), (int) bytes.size()); }

        void fromHost (const uint8_t* bytes, int length) override;
        int toHost (uint8_t* dest, int capacity) override;

    private:
        juce::CriticalSection lock;
        Handler handler;
        std::deque<uint8_t> waiting;
    };

    /** One request as the driver saw it. */
    struct Request
    {
        uint32_t code;
        std::vector<uint8_t> input;
        size_t outputSize;
        bool accepted;
    };

    static constexpr int maxCards = 8;

    /** Device number 0 exists. */
    VirtualXkMixer();

    void setDevicePresent (int deviceNumber, bool present);
    int getOpenCount (int deviceNumber) const;

    void addCard (int card, uint16_t kind, uint16_t bus = 0, uint32_t slot = 0);
    void setControl (int card, int line, int control, uint32_t value);
    bool getControl (int card, int line, int control, uint32_t& value) const;

    /** Replaces the card's MIDI channel (a PipeChannel after addCard). */
    void setMidiChannel (int card, std::shared_ptr<MidiChannel> channel);
    PipeChannel* getPipe (int card);

    void setMidiOpenFails (int card, bool fails);
    void setMidiReadFails (int card, bool fails);
    /** Makes MIDI reads report this byte count instead of the true one (-1: the true count). */
    void setClaimedReadCount (int card, int count);
    bool isMidiOpen (int card) const;

    std::vector<Request> getRequests() const;
    void clearRequests();

    std::unique_ptr<XkMixerDevice> open (int deviceNumber) override;

private:
    class Handle;

    struct Card
    {
        bool present = false;
        uint16_t kind = 0, bus = 0;
        uint32_t slot = 0;
        std::map<std::pair<int, int>, uint32_t> controls;
        std::shared_ptr<MidiChannel> channel;
        std::shared_ptr<PipeChannel> pipe;
        bool midiOpen = false, openFails = false, readFails = false;
        int claimedReadCount = -1;
    };

    bool handle (uint32_t code, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);
    Card* presentCard (uint32_t card);

    mutable juce::CriticalSection lock;
    std::array<bool, 8> devicesPresent {};
    std::array<int, 8> openCounts {};
    std::array<Card, maxCards> cards;
    std::vector<Request> requests;
};
} // namespace tavo
