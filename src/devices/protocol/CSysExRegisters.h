#pragma once

#include "devices/protocol/CMidiInterface.h"
#include "devices/protocol/CRingBuffer.h"
#include "devices/protocol/RegisterEvents.h"
#include "devices/protocol/SysExFormat.h"

#include <cstdint>
#include <memory>

/** The host side of the register protocol. Keeps an image of the device's 8192 one-byte
    registers, builds read, write and command messages and sends them through the link, pulls the
    link's received bytes, cuts them into SysEx messages and decodes read answers into the image.
    Every change of the image, written here or answered by the device, goes to the listeners
    (tavo::RegisterListener); writes inside a Transaction scope are collected as one gesture.

    Everything runs on the message thread. Receiving allocates nothing: the queue, the scratch
    buffer and the image live inside the object. The device object derives from this class and
    implements Poll. */
class CSysExRegisters
{
public:
    /** Raised after an answer stored a watched register; gets the two values given with it. */
    using ChangeCallback = void (*) (void* value1, void* value2);

    static constexpr int imageSize = tavo::sysex::registerCount;
    static constexpr int receiveQueueSize = 8192;
    static constexpr int scratchSize = 4096;
    /** The largest read chunk and the longest message taken from the queue. */
    static constexpr int maxChunk = scratchSize - 1;
    static constexpr int waitAttempts = 6;
    static constexpr juce::uint32 waitTimeoutMs = 500;
    /** How long a wait lets the link wait for bytes between two reads. */
    static constexpr int pumpWaitMicroseconds = 500;
    static constexpr juce::uint32 silenceTimeoutMs = 3000;

    CSysExRegisters();
    virtual ~CSysExRegisters();

    /** Called at the end of every successful Service with whether a message was processed;
        false means the device is to be treated as lost. */
    virtual bool Poll (bool gotMessage) = 0;

    //==============================================================================
    /** Sends the 8-byte short form: the low four bits of command, the low eight bits of address
        and value, bit 0 of high as address bit 8. False (nothing sent) without an open link. */
    bool SendShortMessage (int command, int address, int value, int high);

    /** Sends one register write; the image is not touched. */
    bool WriteRegister (int address, uint8_t value);

    /** Stores value in the image and sends it; false for addresses beyond the register space. */
    bool SetRegister (int address, uint8_t value);

    /** The image byte, or 0xFF for addresses beyond the register space. */
    uint8_t GetRegister (int address) const;

    /** Sends a read request for first..last and returns without waiting. Its answer leaves alone
        a register this program writes after asking: the device took the write after it read. */
    bool RequestRegisters (uint16_t first, uint16_t last);

    /** How many register writes this program has made so far. */
    uint32_t GetWriteCount() const { return writeCount; }

    /** While listeners hear of an answer (answerStored): the bytes the converter answered for
        address, before any later write of this program was put back over them, and true when
        the request it answers was sent after the first writesAtLeast writes. False outside an
        answer, for an address the answer does not cover, and for a block the converter sent on
        its own or to a request sent earlier. */
    bool AnsweredAfter (uint32_t writesAtLeast, int address, uint8_t& byte) const;

    /** Reads first..last and pumps the link until the answer for first arrives: up to six
        attempts of 500 ms. Returns false at once when another wait is running. */
    bool WaitForResponse (uint16_t first, uint16_t last);

    /** Sends device command 1 or 2 with its address and check byte. */
    bool SendDeviceCommand (int command);

    /** One pump of the link: read what arrived, decode the complete messages, check for silence,
        then Poll. False means the device is to be treated as lost. */
    bool Service();

    /** Decodes one received message; answers are stored in the image. */
    bool ParseMessage (const uint8_t* bytes, int length);

    /** Sets the two registers HasChanged watches. */
    void SetWatchedRegisters (uint16_t watchedA, uint16_t watchedB) noexcept;

    /** Watches two registers and calls callback (value1, value2) after each whole answer stored
        while HasChanged is true: one listener over the list, for tools and tests that want only
        that. Installing again replaces the callback; a null callback removes it. */
    void SetChangeCallback (uint16_t watchedA, uint16_t watchedB, ChangeCallback callback, void* value1, void* value2);

    //==============================================================================
    void AddListener (tavo::RegisterListener* listener) { listeners.add (listener); }
    void RemoveListener (tavo::RegisterListener* listener) { listeners.remove (listener); }

    /** One gesture: every register this program changes while the outermost scope lives is
        collected, and the listeners hear the list when it ends (not when nothing changed). Nested
        scopes join the outer one and its name. */
    class Transaction
    {
    public:
        Transaction (CSysExRegisters& registers, const juce::String& name);
        ~Transaction();

    private:
        CSysExRegisters& owner;
        JUCE_DECLARE_NON_COPYABLE (Transaction)
    };

    /** A dry run: while the scope lives, writes change the image and reach the listeners (origin
        dryRun) but nothing is sent; when it ends, the image is put back as it was, the listeners
        hearing each byte put back. */
    class DryRun
    {
    public:
        explicit DryRun (CSysExRegisters& registers);
        ~DryRun();

    private:
        CSysExRegisters& owner;
        std::unique_ptr<uint8_t[]> saved;
        JUCE_DECLARE_NON_COPYABLE (DryRun)
    };

    bool IsDryRun() const noexcept { return dryRun; }

    /** The image as it was before some changes, for reading only: while the scope lives, each
        change's register holds its before byte; nothing is sent and no listener hears it. When it
        ends, the after bytes are back. For decoding what a transaction replaced with the same
        getters that decode the image. */
    class ImageBefore
    {
    public:
        ImageBefore (CSysExRegisters& registers, const std::vector<tavo::RegisterChange>& changes);
        ~ImageBefore();

    private:
        CSysExRegisters& owner;
        const std::vector<tavo::RegisterChange>& changes;
        JUCE_DECLARE_NON_COPYABLE (ImageBefore)
    };


    //==============================================================================
    CMidiInterface* GetLink() const noexcept { return link; }
    uint16_t GetConnectionIndex() const noexcept { return connectionIndex; }
    bool GetLongAddressing() const noexcept { return longAddressing; }
    /** The whole register image, imageSize bytes, index = register address. */
    const uint8_t* GetImage() const noexcept { return image; }
    /** Counts decoded answers, malformed ones included. */
    juce::uint32 GetAnswerCount() const noexcept { return answerCount; }
    uint16_t GetLastAnswerAddress() const noexcept { return lastAnswerAddress; }
    juce::uint32 GetLastReceiveTime() const noexcept { return lastReceiveTime; }
    juce::uint32 GetLastRequestTime() const noexcept { return lastRequestTime; }
    bool IsWaiting() const noexcept { return busy; }
    bool HasChanged() const noexcept { return changed; }
    uint16_t GetWatchedAddress (int which) const noexcept { return which == 0 ? watchedAddressA : watchedAddressB; }

protected:
    void AttachLink (CMidiInterface* newLink, uint16_t index) noexcept
    {
        link = newLink;
        connectionIndex = index;
    }
    void DetachLink() noexcept { link = nullptr; }
    void SetLongAddressing (bool on) noexcept { longAddressing = on; }
    void SetLastReceiveTime (juce::uint32 ms) noexcept { lastReceiveTime = ms; }
    uint8_t* GetWritableImage() noexcept { return image; }

    /** Stores a byte in the image without sending it and tells the listeners: for a value the
        device takes another way (a USB card's sample rate goes through its driver). */
    void StoreRegister (int address, uint8_t value);

    CMidiInterface* link = nullptr; // not owned; null while detached
    uint16_t connectionIndex = 0;
    bool longAddressing = false;
    juce::uint32 lastReceiveTime = 0;
    const uint16_t protocolHeaderWord = tavo::sysex::headerWord;
    const uint8_t protocolHeaderByte = tavo::sysex::headerByte;
    uint8_t image[imageSize] {};
    bool changed = false;
    CRingBuffer receiveQueue;
    bool inMessage = false; // the queue is aligned on an F0 whose F7 is still outstanding
    uint8_t scratch[scratchSize] {};
    juce::uint32 answerCount = 0;
    uint16_t lastAnswerAddress = 0;
    juce::uint32 lastRequestTime = 0;
    bool busy = false;
    uint16_t watchedAddressA = 0, watchedAddressB = 0;

private:
    /** The listener SetChangeCallback installs. */
    struct WatchedCallback : tavo::RegisterListener
    {
        void answerStored (CSysExRegisters& registers, uint16_t, int) override;
        ChangeCallback callback = nullptr;
        void* value1 = nullptr;
        void* value2 = nullptr;
    };

    /** A byte of the image went from before to its current value: the listeners and the open
        transaction hear it. Cheap when nobody listens and no transaction is open. */
    void NoteChange (int address, uint8_t before, tavo::ChangeOrigin origin)
    {
        if (image[address] != before && (transactionDepth > 0 || ! listeners.isEmpty()))
            AnnounceChange ({ (uint16_t) address, before, image[address], origin });
    }
    void AnnounceChange (const tavo::RegisterChange& change);
    void AnnounceAnswer (uint16_t start, int stored, bool whole);

    bool IsLinkOpen();
    bool SendReadRequest (uint16_t first, uint16_t count);
    /** Puts back the bytes of an answer's range written after its request was sent. */
    void KeepLaterWrites (uint16_t start, int stored);
    void ExtractMessages (bool& processedMessage);
    void StoreAnswer (uint16_t start, const uint8_t* data, int n);

    juce::ListenerList<tavo::RegisterListener> listeners;
    WatchedCallback watchedCallback;
    int transactionDepth = 0;
    tavo::RegisterTransaction transaction;
    bool dryRun = false;
    uint8_t previous[scratchSize] {}; // an answer's registers before it was stored

    /** Read requests not answered yet, oldest first, with the write count when each was sent;
        one whose answer never came is pushed out by newer ones. */
    struct PendingRead
    {
        uint16_t first = 0, last = 0;
        uint32_t writesBefore = 0;
    };
    static constexpr int maxPendingReads = 16;
    PendingRead pendingReads[maxPendingReads] {};
    int pendingReadCount = 0;
    uint32_t writeCount = 0;
    uint32_t lastWriteOf[imageSize] {}; // writeCount after the latest write of each register

    /** The answer being announced: where it starts, how many registers, what the converter sent
        and the write count when its request went out (none for a block sent on its own). */
    struct Answering
    {
        bool active = false, requested = false;
        uint16_t first = 0;
        int count = 0;
        uint32_t writesBefore = 0;
    } answering;
    uint8_t answered[scratchSize] {};

    JUCE_DECLARE_NON_COPYABLE (CSysExRegisters)
};
