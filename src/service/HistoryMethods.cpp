// The control service's history methods: the undo history of a converter as a list, and undo
// and redo as the window's commands do them.
#include "service/ServiceClient.h"

#include "devices/protocol/CMidiDevice.h"

namespace tavo::service
{
namespace
{
    using rpc::object;
    using rpc::with;

    /** The values a step lists at most; "values" counts them all. */
    constexpr int listedValues = 8;

    // Describes one step; the caller supplies the index because a step does not know its place.
    // With 20 entries, "values" says 20 while "changes" holds the first 8.
    juce::var stepJson (const UndoStep& step, int index, const CMidiDevice& device)
    {
        auto o = object();
        with (o, "index", index);
        with (o, "time", juce::Time (step.time).toISO8601 (true));
        with (o, "name", step.name);
        with (o, "origin", originKey (step.origin));
        with (o, "from", originText (step.origin));
        with (o, "values", (int) step.entries.size());
        juce::Array<juce::var> changes;
        for (const auto& e : step.entries)
        {
            if (changes.size() == listedValues)
                break;
            auto c = object();
            // The name follows the optical output's mode at the time of the request, not the mode
            // when the step was made.
            with (c, "name", values::nameOf (e.ref(), device.IsOpticalOutAdat()));
            with (c, "before", values::text (e.ref(), e.before()));
            with (c, "after", values::text (e.ref(), e.after()));
            changes.add (c);
        }
        with (o, "changes", changes);
        return o;
    }
} // namespace

// A converter without a history is no error: it answers with two empty lists.
void ControlService::history (Client& client, const rpc::Request& request)
{
    auto* device = converterFor (client, request);
    if (device == nullptr)
        return;
    auto result = object();
    with (result, "converter", keyOf (*device));
    juce::Array<juce::var> steps, undone;
    if (const auto* h = devices.getHistory (device))
    {
        // Newest first; index 1 is what an undo takes back, and "undo" with "steps": index goes
        // back to before that step.
        const auto& done = h->getUndoSteps();
        // The test compares before it decrements, so the unsigned i stops at 0 without wrapping.
        // Three steps are visited as i = 2, 1, 0 and get the indexes 1, 2, 3.
        for (size_t i = done.size(); i-- > 0;)
            steps.add (stepJson (done[i], (int) (done.size() - i), *device));
        const auto& redo = h->getRedoSteps();
        for (size_t i = redo.size(); i-- > 0;)
            undone.add (stepJson (redo[i], (int) (redo.size() - i), *device));
    }
    with (result, "steps", steps);
    with (result, "undone", undone);
    answer (client, request, result);
}

// Everything is checked before anything is written, and each failed check answers the client
// itself and returns.
void ControlService::undoRedo (Client& client, const rpc::Request& request, bool undoing)
{
    const auto count = request.params.getProperty ("steps", 1);
    // Without "steps" the count is 1. A fraction, or a number written as 2.0, is a double and is
    // refused.
    if (! count.isInt() && ! count.isInt64())
        return fail (client, request, rpc::invalidParams, "steps is a whole number");
    auto* device = converterFor (client, request);
    if (device == nullptr)
        return;
    auto* h = devices.getHistory (device);
    // No history counts as 0 steps, so the range check below returns before h is used.
    const int available = h == nullptr ? 0 : undoing ? h->getUndoCount() : h->getRedoCount();
    const auto steps = (juce::int64) count;
    // The comparison is in 64 bits, so a huge number is refused rather than cut down to a valid
    // int; past this point the cast to int keeps the value.
    if (steps < 1 || steps > available || (! undoing && steps != 1))
        return fail (client, request, rpc::nothingToDo,
                     available == 0 ? juce::String (undoing ? "there is nothing to undo" : "there is nothing to redo")
                                    : (undoing ? "steps runs from 1 to " + juce::String (available) : juce::String ("redo takes one step at a time")));

    // The name is copied before the history moves, while available still matches its list. An undo
    // names the oldest step it goes back over: with 5 available and steps 2, that is element 3,
    // which history() lists as index 2.
    const auto name = undoing ? h->getUndoSteps()[(size_t) (available - steps)].name : h->redoName();
    bool done = false;
    {
        // Marks this client as the writer for the duration of the call; the inner block restores
        // the previous writer before any answer is sent.
        const juce::ScopedValueSetter<int> writer (writingClient, client.id);
        done = undoing ? h->goBack ((int) steps) : h->redo();
    }
    if (! done)
        return fail (client, request, rpc::refused, (undoing ? "Undo " : "Redo ") + name + " was skipped: the converter has not that value any more or refused it");
    auto result = object();
    with (result, "converter", keyOf (*device));
    with (result, undoing ? "undone" : "redone", name);
    // Indexing logs creates an empty log for a converter that has none yet.
    with (result, "counter", (juce::int64) logs[keyOf (*device)].counter());
    answer (client, request, result);
}
} // namespace tavo::service
