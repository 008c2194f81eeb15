/*
 * Sends register writes, read requests and commands over the attached link and keeps the image,
 * the listeners and the write bookkeeping in step with them. SetRegister updates the image,
 * numbers the write, sends it and then announces the change. Each read request is remembered with
 * the write number current at that moment, so that a late answer cannot undo a newer write.
 * WaitForResponse sends a request and pumps Service until an answer has been counted. The scope
 * classes at the end group changes, rehearse them unsent or show earlier values, and undo their
 * state in their destructors.
 */
#include "devices/protocol/CSysExRegisters.h"

#include "log/ProgramLog.h"
#include "devices/protocol/DeviceCommandCheck.h"
#include "platform/MillisecondClock.h"

#include <algorithm>

using namespace tavo::sysex;

CSysExRegisters::CSysExRegisters()
{
    receiveQueue.Allocate (receiveQueueSize);
    // Both clocks start at the present, so the silence check in Service measures from construction
    // rather than from zero.
    lastReceiveTime = lastRequestTime = tavo::millisecondCounter();
}

CSysExRegisters::~CSysExRegisters() = default;

bool CSysExRegisters::IsLinkOpen()
{
    return link != nullptr && link->IsOpen (connectionIndex);
}

bool CSysExRegisters::SendShortMessage (int command, int address, int value, int high)
{
    if (! IsLinkOpen())
        return false;

    const auto message = makeShortMessage (command, address, value, high);
    return link->Write (connectionIndex, message.data(), (int) message.size());
}

bool CSysExRegisters::WriteRegister (int address, uint8_t value)
{
    if (dryRun)
        return true;

    if (address > 255 && longAddressing)
    {
        if (! IsLinkOpen())
            return false;

        const auto message = makeLongWrite ((uint16_t) address, value);
        return link->Write (connectionIndex, message.data(), (int) message.size());
    }

    // In the short form, address 300 travels as low byte 44 plus the flag for 256.
    return SendShortMessage (commandWrite, address, value, address > 255 ? 1 : 0);
}

bool CSysExRegisters::SetRegister (int address, uint8_t value)
{
    if (address < 0 || address >= imageSize)
        return false;

    const auto before = image[address];
    image[address] = value;
    // Numbering the write before it is sent lets KeepLaterWrites tell it from older ones. A dry
    // run gets no number, because the device never receives that value and its answers must not be
    // held back for it.
    if (! dryRun)
        lastWriteOf[address] = ++writeCount;
    const bool sent = WriteRegister (address, value);
    // Listeners hear the change even when sending failed, since the image already holds the new
    // value; the result tells the caller about the failure.
    NoteChange (address, before, dryRun ? tavo::ChangeOrigin::dryRun : tavo::ChangeOrigin::write);
    return sent;
}

void CSysExRegisters::StoreRegister (int address, uint8_t value)
{
    if (address < 0 || address >= imageSize)
        return;
    const auto before = image[address];
    image[address] = value;
    NoteChange (address, before, dryRun ? tavo::ChangeOrigin::dryRun : tavo::ChangeOrigin::write);
}

uint8_t CSysExRegisters::GetRegister (int address) const
{
    if (address < 0 || address >= imageSize)
        return 0xFF;
    return image[address];
}

bool CSysExRegisters::SendReadRequest (uint16_t first, uint16_t count)
{
    // When the table is full, shifting it down by one drops the oldest request and frees the last
    // slot for this one.
    if (pendingReadCount == maxPendingReads)
        std::move (pendingReads + 1, pendingReads + maxPendingReads, pendingReads);
    else
        ++pendingReadCount;
    // The count is one less than the number of registers: asking for 16 to 23 passes 7, and the
    // entry ends at 16 + 7 = 23, inclusive. An answer must match both ends to be paired with it.
    pendingReads[pendingReadCount - 1] = { first, (uint16_t) (first + count), writeCount };

    if (first > 255 && longAddressing)
    {
        if (! IsLinkOpen())
            return false;

        const auto message = makeLongRead (first, count);
        return link->Write (connectionIndex, message.data(), (int) message.size());
    }

    // Without long addressing only address bits 7..0 and the 256 flag travel.
    return SendShortMessage (commandReadRequest, first, count, first > 255 ? 1 : 0);
}

bool CSysExRegisters::RequestRegisters (uint16_t first, uint16_t last)
{
    lastRequestTime = tavo::millisecondCounter();
    return SendReadRequest (first, (uint16_t) (last - first));
}

bool CSysExRegisters::WaitForResponse (uint16_t first, uint16_t last)
{
    // A wait started while another one is pumping (from Poll or the change callback) would
    // steal its answers: refuse it.
    if (busy)
        return false;

    // Clears the flag on every way out, including the early returns; a flag left set would refuse
    // all later waits.
    struct BusyScope
    {
        explicit BusyScope (bool& f)
            : flag (f)
        {
            flag = true;
        }
        ~BusyScope() { flag = false; }
        bool& flag;
    } busyScope (busy);

    const auto count = (uint16_t) (last - first);

    for (int attempt = 0; attempt < waitAttempts; ++attempt)
    {
        lastRequestTime = tavo::millisecondCounter();
        if (! SendReadRequest (first, count))
            return false;

        const auto start = tavo::millisecondCounter();
        const auto answersBefore = answerCount;

        do
        {
            // A timeout ends the whole wait. Further attempts are spent only when an answer came
            // back but its start address did not match.
            if (tavo::millisecondCounter() - start > waitTimeoutMs)
            {
                logLine ("CSysExRegisters::WaitForResponse TIMEOUT");
                return false;
            }
            Service();
            // Sleeps only if this pass brought no answer. The link is tested again because Service
            // runs Poll and listeners.
            if (answerCount == answersBefore && link != nullptr)
                link->AwaitInput (connectionIndex, pumpWaitMicroseconds);
        } while (answerCount - answersBefore < 1);

        if (lastAnswerAddress == first)
            return true;
        // An answer for another range arrived: ask again.
    }

    return false;
}

bool CSysExRegisters::SendDeviceCommand (int command)
{
    const auto c = (uint8_t) (command & 0x0F);
    return SendShortMessage (c,
                             DeviceCommandCheck::addressByteFor (c),
                             DeviceCommandCheck::checkByteFor (c),
                             0);
}

void CSysExRegisters::SetWatchedRegisters (uint16_t watchedA, uint16_t watchedB) noexcept
{
    watchedAddressA = watchedA;
    watchedAddressB = watchedB;
}

void CSysExRegisters::SetChangeCallback (uint16_t watchedA, uint16_t watchedB, ChangeCallback callback, void* value1, void* value2)
{
    SetWatchedRegisters (watchedA, watchedB);
    watchedCallback.callback = callback;
    watchedCallback.value1 = value1;
    watchedCallback.value2 = value2;
    // The same member object is registered each time and the list holds a listener once, so
    // installing again only swaps the callback and its values.
    if (callback != nullptr)
        listeners.add (&watchedCallback);
    else
        listeners.remove (&watchedCallback);
}

void CSysExRegisters::WatchedCallback::answerStored (CSysExRegisters& registers, uint16_t, int)
{
    // The flag is cleared at the start of each Service, not per answer, so later answers in the
    // same pass also trigger the callback.
    if (registers.HasChanged() && callback != nullptr)
        callback (value1, value2);
}

//==============================================================================
void CSysExRegisters::AnnounceChange (const tavo::RegisterChange& change)
{
    // Repeated writes to one register merge: 10 to 20, then 20 to 30, leaves one entry from 10 to
    // 30. Device answers skip the list but still reach the listeners below.
    if (transactionDepth > 0 && change.origin != tavo::ChangeOrigin::deviceAnswer)
    {
        auto& changes = transaction.changes;
        auto known = std::find_if (changes.begin(), changes.end(), [&] (const tavo::RegisterChange& c)
                                   { return c.address == change.address; });
        if (known == changes.end())
            changes.push_back (change);
        else
            known->after = change.after;
    }
    listeners.call ([&] (tavo::RegisterListener& l)
                    { l.registerChanged (*this, change); });
}

CSysExRegisters::Transaction::Transaction (CSysExRegisters& registers, const juce::String& name)
    : owner (registers)
{
    if (owner.transactionDepth++ == 0)
    {
        owner.transaction.name = name;
        owner.transaction.changes.clear();
    }
}

CSysExRegisters::Transaction::~Transaction()
{
    if (--owner.transactionDepth > 0)
        return;
    // A register written back to where it started is no change.
    auto& changes = owner.transaction.changes;
    changes.erase (std::remove_if (changes.begin(), changes.end(), [] (const tavo::RegisterChange& c)
                                   { return c.before == c.after; }),
                   changes.end());
    if (changes.empty())
        return;
    // The list is moved out before the listeners run, so one that opens a new transaction cannot
    // disturb the list being reported.
    const auto ended = std::move (owner.transaction);
    owner.transaction = {};
    owner.listeners.call ([&] (tavo::RegisterListener& l)
                          { l.transactionEnded (owner, ended); });
}

CSysExRegisters::DryRun::DryRun (CSysExRegisters& registers)
    : owner (registers)
    , saved (new uint8_t[(size_t) imageSize])
{
    jassert (! owner.dryRun); // dry runs do not nest
    std::copy (owner.image, owner.image + imageSize, saved.get());
    owner.dryRun = true;
}

CSysExRegisters::DryRun::~DryRun()
{
    // The dry-run flag stays set until the loop is done, so a listener that writes in reaction to
    // a restored byte still sends nothing.
    for (int a = 0; a < imageSize; ++a)
        if (owner.image[a] != saved[(size_t) a])
        {
            const auto before = owner.image[a];
            owner.image[a] = saved[(size_t) a];
            owner.NoteChange (a, before, tavo::ChangeOrigin::dryRun);
        }
    owner.dryRun = false;
}

CSysExRegisters::ImageBefore::ImageBefore (CSysExRegisters& registers, const std::vector<tavo::RegisterChange>& list)
    : owner (registers), changes (list)
{
    // Going backwards matters when an address occurs twice: for 10 to 20 and 20 to 30, the
    // earliest value, 10, is stored last and stays. The list is held by reference and must outlive
    // this scope unchanged.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (it->address < imageSize)
            owner.image[it->address] = it->before;
}

CSysExRegisters::ImageBefore::~ImageBefore()
{
    // Forward order makes the latest value win, 30 in the same example.
    for (const auto& c : changes)
        if (c.address < imageSize)
            owner.image[c.address] = c.after;
}
