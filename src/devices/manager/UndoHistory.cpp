/*
 * Keeps two stacks of steps for one attached device and moves steps between them by writing their
 * old or new values. Listener callbacks feed the undo stack: a finished transaction goes through
 * record, while changes found in answers are gathered register by register and become steps once
 * the answer is stored. Undo, redo and going back share one path: apply writes the values, the
 * steps change stacks, and confirm notes the expected register contents and requests them. The
 * next answers are checked against that list. The applying flag and the answer scope counter keep
 * a change from being recorded twice.
 */
#include "devices/manager/UndoHistory.h"

#include "devices/protocol/CMidiDevice.h"
#include "log/ProgramLog.h"
#include "platform/Notifier.h"

#include <bitset>
#include <set>

namespace tavo
{
namespace
{
    /** The whole value a kept entry belongs to, for its name. */
    juce::String valueName (values::ValueRef ref, const CMidiDevice& device)
    {
        return values::nameOf (ref, device.IsOpticalOutAdat());
    }

    /** The registers that hold a value: an answer's other bytes (meters, status) are no step. */
    const std::bitset<CSysExRegisters::imageSize>& valueRegisters()
    {
        // Built once, on the first call, from the value table. Registers beyond the image are left
        // out, so the set call stays within the bitset.
        static const auto table = []
        {
            std::bitset<CSysExRegisters::imageSize> bits;
            for (int f = 0; f < values::numFamilies; ++f)
                for (int i = 0; i < values::rowOf ((values::Family) f).count; ++i)
                    for (const auto& span : values::registersOf ({ (values::Family) f, i }))
                        if (span.address < bits.size())
                            bits.set (span.address);
            return bits;
        }();
        return table;
    }
} // namespace

UndoHistory::~UndoHistory()
{
    detach();
}

void UndoHistory::attach (CMidiDevice& newDevice)
{
    // Detaching first also drops half-gathered changes and awaited read-backs, which belong to the
    // old device's registers and would be misread against the new one.
    detach();
    device = &newDevice;
    device->AddListener (this);
}

void UndoHistory::detach()
{
    if (device != nullptr)
        device->RemoveListener (this);
    device = nullptr;
    expected.clear();
    heard.clear();
}

size_t UndoHistory::getBytes() const
{
    size_t total = sizeof (*this);
    for (const auto* steps : { &undoSteps, &redoSteps })
        for (const auto& step : *steps)
            total += step.bytes();
    return total;
}

void UndoHistory::transactionEnded (CSysExRegisters& registers, const RegisterTransaction& transaction)
{
    // A dry run changes nothing on the converter.
    if (&registers == device && ! registers.IsDryRun())
        record (transaction);
}

void UndoHistory::record (const RegisterTransaction& transaction)
{
    // The writes of an undo or redo end in a transaction too. Recording it would push a new step
    // and clear the redo steps.
    if (applying || device == nullptr)
        return;
    auto step = makeUndoStep (*device, transaction);
    if (step.entries.empty())
        return;
    step.origin = origin;
    // A new transaction may have overwritten registers an earlier undo was waiting for, so that
    // check is given up instead of reporting a false refusal.
    expected.clear();
    push (std::move (step));
}

void UndoHistory::push (UndoStep step)
{
    // A new step makes the undone ones unreachable, hence the cleared redo stack. Undo and redo
    // move steps without coming through here, so the two stacks together never exceed maxSteps.
    undoSteps.push_back (std::move (step));
    redoSteps.clear();
    while ((int) undoSteps.size() > maxSteps)
        undoSteps.pop_front();
    ++changeCount;
}

void UndoHistory::registerChanged (CSysExRegisters& registers, const RegisterChange& change)
{
    // While an AnswerStep is open its comparison of the whole image covers these changes, so
    // gathering them here as well would give a second step.
    if (&registers != device || change.origin != ChangeOrigin::deviceAnswer || applying || answerSteps > 0
        || ! valueRegisters()[change.address])
        return;
    // What an undo or redo waits to read back is its own confirmation, not a change.
    for (const auto& x : expected)
        if (x.address == change.address)
            return;
    // A register that changes again before the answer is recorded keeps its first old value: 10 to
    // 12, then 12 to 15, is heard as 10 to 15.
    for (auto& h : heard)
        if (h.address == change.address)
        {
            h.after = change.after;
            return;
        }
    heard.push_back (change);
}

void UndoHistory::recordHeardChanges()
{
    const RegisterTransaction transaction { {}, std::move (heard) };
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before new
    // changes are gathered.
    heard.clear();
    const auto all = makeUndoStep (*device, transaction);

    // One step per value; a mix value's two gains stay together.
    std::vector<std::pair<int, UndoStep>> steps;
    for (const auto& entry : all.entries)
    {
        // Setting the part to whole gives both gains of a mix value the same tag, which is the key
        // they are grouped under.
        auto whole = entry.ref();
        whole.part = values::Part::whole;
        auto it = std::find_if (steps.begin(), steps.end(), [&] (const auto& s) { return s.first == whole.tag(); });
        if (it == steps.end())
        {
            UndoStep step;
            step.name = valueName (whole, *device);
            step.origin = StepOrigin::converter;
            step.time = all.time;
            steps.emplace_back (whole.tag(), std::move (step));
            it = steps.end() - 1;
        }
        it->second.entries.push_back (entry);
    }
    for (auto& s : steps)
        push (std::move (s.second));
}

bool UndoHistory::undo()
{
    if (undoSteps.empty())
        return false;
    juce::String why;
    if (! apply (undoSteps.back(), true, why))
    {
        // The text is built before skip removes the step, so it does not refer to the removed
        // name. A step that fails here is gone from both stacks.
        skip (undoSteps, "Undo " + undoSteps.back().name, why);
        return false;
    }
    redoSteps.push_back (std::move (undoSteps.back()));
    undoSteps.pop_back();
    ++changeCount;
    confirm (redoSteps.back(), "Undo " + redoSteps.back().name);
    return true;
}

bool UndoHistory::redo()
{
    if (redoSteps.empty())
        return false;
    juce::String why;
    if (! apply (redoSteps.back(), false, why))
    {
        skip (redoSteps, "Redo " + redoSteps.back().name, why);
        return false;
    }
    // Moved directly and not through push, which would clear the redo steps still waiting.
    undoSteps.push_back (std::move (redoSteps.back()));
    redoSteps.pop_back();
    ++changeCount;
    confirm (undoSteps.back(), "Redo " + undoSteps.back().name);
    return true;
}

bool UndoHistory::goBack (int count)
{
    if (count <= 0 || count > (int) undoSteps.size())
        return false;
    if (count == 1)
        return undo();

    // The steps together: each value goes back to where the oldest of them found it.
    UndoStep together;
    // With five steps and a count of 3, the oldest is at index 2 and the loop below visits 4, 3
    // and 2.
    const auto& oldest = undoSteps[undoSteps.size() - (size_t) count];
    together.name = oldest.name + " and " + juce::String (count - 1) + " after it";
    for (size_t i = undoSteps.size(); i-- > undoSteps.size() - (size_t) count;)
        for (const auto& e : undoSteps[i].entries)
        {
            // The shown bit is masked out because one step may have shown a value that another
            // changed unseen; both entries are still the same value. If either showed it, the
            // merged entry counts as shown and apply checks that it exists.
            auto known = std::find_if (together.entries.begin(), together.entries.end(), [&] (const UndoStep::Entry& t)
                                       { return (t.tag & ~UndoStep::Entry::shownBit) == (e.tag & ~UndoStep::Entry::shownBit); });
            if (known == together.entries.end())
                together.entries.push_back (e);
            else
            {
                known->tag |= e.tag & UndoStep::Entry::shownBit;
                // Running from newest to oldest, each older step overwrites the old value. A
                // volume taken from -20 to -10 and then from -10 to -6 ends up with -20 to return
                // to.
                known->beforeNumber = e.beforeNumber;
                known->beforePan = e.beforePan;
            }
        }

    juce::String why;
    if (! apply (together, true, why))
    {
        const auto text = "Going back to " + oldest.name + " was skipped: " + why + ".";
        logLine (text);
        notifyUser ("Undo", text);
        return false;
    }
    // The newest step moves first, so the oldest ends on top of the redo steps. After going back
    // over A, B and C, the next redo does A, and each can be redone singly.
    for (int i = 0; i < count; ++i)
    {
        redoSteps.push_back (std::move (undoSteps.back()));
        undoSteps.pop_back();
    }
    ++changeCount;
    confirm (together, "Undo " + together.name);
    return true;
}

void UndoHistory::skip (std::deque<UndoStep>& steps, const juce::String& what, const juce::String& why)
{
    steps.pop_back();
    ++changeCount;
    logLine (what + " skipped: " + why);
    notifyUser (what.upToFirstOccurrenceOf (" ", false, false), what + " was skipped: " + why + ".");
}

// Existence is checked for the shown entries before anything is written. A refusal can still come
// halfway through, and then the values read beforehand are written back.
bool UndoHistory::apply (const UndoStep& step, bool undoing, juce::String& why)
{
    if (device == nullptr)
    {
        why = "the converter is not connected";
        return false;
    }
    for (const auto& e : step.entries)
        if (e.wasShown() && ! values::exists (e.ref(), *device))
        {
            why = valueName (e.ref(), *device) + " is not on this converter any more";
            return false;
        }

    // Declared before the transaction and therefore destroyed after it: applying is still true
    // when the transaction closes, and record ignores it.
    const juce::ScopedValueSetter<bool> own (applying, true);
    const CSysExRegisters::Transaction transaction (*device, (undoing ? "Undo " : "Redo ") + step.name);
    std::vector<values::Value> was;
    was.reserve (step.entries.size());
    for (const auto& e : step.entries)
    {
        const auto target = undoing ? e.before() : e.after();
        // Read just before its own write, so it includes the effects of earlier entries. Restoring
        // in reverse order unwinds them, starting with the refused entry itself.
        was.push_back (values::read (e.ref(), *device));
        if (values::write (e.ref(), *device, target))
            continue;

        why = "the converter refused " + valueName (e.ref(), *device) + " " + values::text (e.ref(), target);
        // Nothing half done: what was written goes back, inside the same transaction.
        for (size_t i = was.size(); i-- > 0;)
            values::write (step.entries[i].ref(), *device, was[i]);
        return false;
    }
    return true;
}

// Must follow a successful apply, since the expected bytes are taken from the device's registers
// as the writes left them. The list is complete before the first request goes out, so an answer
// finds everything it is to be checked against.
void UndoHistory::confirm (const UndoStep& step, const juce::String& what)
{
    expected.clear();
    expectedWhat = what;
    std::set<int> addresses;
    for (const auto& e : step.entries)
        for (const auto& span : values::registersOf (e.ref()))
        {
            // The mask limits the check to the bits of this value; other bits of the same register
            // may change without counting as a refusal.
            expected.push_back ({ span.address, span.mask, (uint8_t) (device->GetRegister (span.address) & span.mask), e.ref().tag() });
            addresses.insert (span.address);
        }

    // Neighbouring registers go in one read.
    for (auto it = addresses.begin(); it != addresses.end();)
    {
        const int first = *it;
        int last = first;
        // Addresses 10 and 20 share a read, while 90 starts another because it lies 70 past 20.
        // The registers in small gaps are read along. The first pass has a distance of 0, so each
        // round takes at least one address.
        for (; it != addresses.end() && *it - last < 64 && *it - first < 1024; ++it)
            last = *it;
        device->RequestRegisters ((uint16_t) first, (uint16_t) last);
    }
}

void UndoHistory::answerStored (CSysExRegisters& registers, uint16_t first, int count)
{
    if (&registers != device)
        return;
    // Recorded before the check below, so changes that came with this answer become steps even
    // when no read-back is awaited.
    if (! heard.empty())
        recordHeardChanges();
    if (expected.empty())
        return;
    juce::StringArray refused;
    expected.erase (std::remove_if (expected.begin(), expected.end(), [&] (const Expected& x)
                                    {
                                        // An answer from 100 with a count of 16 settles registers
                                        // 100 to 115. Those are dropped whether they match or not,
                                        // so a refusal is reported once; the rest wait for later
                                        // answers.
                                        if (x.address < first || x.address >= first + count)
                                            return false;
                                        if ((registers.GetRegister (x.address) & x.mask) != x.value)
                                        {
                                            const auto ref = values::ValueRef::fromTag (x.tag);
                                            // A value spread over several registers is named once,
                                            // however many of them differ.
                                            refused.addIfNotAlreadyThere (valueName (ref, *device) + " reads " + values::text (ref, values::read (ref, *device)));
                                        }
                                        return true;
                                    }),
                    expected.end());
    if (refused.isEmpty())
        return;
    const auto text = "The converter did not take " + expectedWhat + ": " + refused.joinIntoString (", ") + ".";
    logLine (text);
    notifyUser (expectedWhat.upToFirstOccurrenceOf (" ", false, false), text);
}

//==============================================================================
UndoHistory::From::From (UndoHistory* h, StepOrigin from)
    : history (h)
{
    if (history == nullptr)
        return;
    // Each scope remembers the origin it replaced, so nested scopes restore in turn. With a null
    // history the scope does nothing.
    previous = history->origin;
    history->origin = from;
}

UndoHistory::From::~From()
{
    if (history != nullptr)
        history->origin = previous;
}

// Without a history or an attached device the scope stays inert. Otherwise it copies the whole
// register image, which the destructor compares with the image at the end.
UndoHistory::AnswerStep::AnswerStep (UndoHistory* h, const juce::String& stepName)
    : history (h != nullptr && h->device != nullptr ? h : nullptr), name (stepName)
{
    if (history == nullptr)
        return;
    // A counter and not a flag, so that closing an inner scope does not switch the gathering of
    // answers back on for the outer one.
    ++history->answerSteps;
    before.reset (new uint8_t[(size_t) CSysExRegisters::imageSize]);
    std::copy (history->device->GetImage(), history->device->GetImage() + CSysExRegisters::imageSize, before.get());
}

UndoHistory::AnswerStep::~AnswerStep()
{
    if (history == nullptr)
        return;
    --history->answerSteps;
    // The device may have been detached while the scope was open; there is then no image to
    // compare and no step is made.
    if (history->device == nullptr)
        return;
    RegisterTransaction t { name, {} };
    const auto* now = history->device->GetImage();
    // Only the net effect counts: a register that changed and returned to its old byte is left
    // out, and if none differs nothing is recorded.
    for (int a = 0; a < CSysExRegisters::imageSize; ++a)
        if (now[a] != before[(size_t) a])
            t.changes.push_back ({ (uint16_t) a, before[(size_t) a], now[a], ChangeOrigin::deviceAnswer });
    if (! t.changes.empty())
        history->record (t);
}
} // namespace tavo
