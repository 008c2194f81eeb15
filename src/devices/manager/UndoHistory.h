#pragma once

#include "devices/manager/UndoStep.h"
#include "devices/protocol/RegisterEvents.h"

#include <deque>
#include <memory>

class CMidiDevice;

namespace tavo
{
/** The undo and redo steps of one converter for the program's run. It listens to the device it
    is attached to: every transaction this program writes (a gesture, a scene load) becomes one
    step, and a new step clears the redo steps. Undo writes the step's old values back through
    the device's operations in one transaction and reads their registers back to confirm them;
    redo writes the new values again. Its own writes move the step between the stacks and are no
    new step. A step with a value the device no longer has, or refuses, is skipped with a
    message and nothing of it stays written.

    A value the device's answers change on their own (its front panel, another computer) is a
    step of its own, from the converter, named by the value.

    The device manager keeps one per serial number, so that it follows a converter that drops
    and comes back. At most maxSteps steps, the oldest dropped first; a step holds 12 bytes per
    value it changed. Everything runs on the message thread. */
class UndoHistory : private RegisterListener
{
public:
    static constexpr int maxSteps = 500;

    UndoHistory() = default;
    ~UndoHistory() override;

    /** Listens to this device from now on (and to no other). */
    void attach (CMidiDevice& device);
    /** Stops listening; the steps stay. */
    void detach();
    CMidiDevice* getDevice() const noexcept { return device; }

    bool canUndo() const noexcept { return ! undoSteps.empty(); }
    bool canRedo() const noexcept { return ! redoSteps.empty(); }
    /** The name of the step an undo (redo) would take back (do again), or empty. */
    juce::String undoName() const { return canUndo() ? undoSteps.back().name : juce::String(); }
    juce::String redoName() const { return canRedo() ? redoSteps.back().name : juce::String(); }
    int getUndoCount() const noexcept { return (int) undoSteps.size(); }
    int getRedoCount() const noexcept { return (int) redoSteps.size(); }
    /** The memory the steps hold. */
    size_t getBytes() const;

    /** The steps an undo would take back, oldest first, and those a redo would do again,
        the next to redo last. */
    const std::deque<UndoStep>& getUndoSteps() const noexcept { return undoSteps; }
    const std::deque<UndoStep>& getRedoSteps() const noexcept { return redoSteps; }
    /** Counts every change of the steps, for a list that shows them. */
    uint32_t getChangeCount() const noexcept { return changeCount; }

    /** Takes back the newest step (puts it on the redo steps), or skips it with a message.
        True when a step was applied. */
    bool undo();
    /** Takes back the newest count steps at once, in one transaction: what the device has then
        is what it had after the step before them ("Go back to here"). Nothing is written when
        one of their values is missing or refused; the steps stay and the message says why. */
    bool goBack (int count);
    /** Does the newest undone step again, or skips it with a message. */
    bool redo();

    /** What the device's answers change while the scope lives is one step: for an operation the
        device carries out itself, such as taking its factory settings. */
    class AnswerStep
    {
    public:
        AnswerStep (UndoHistory* history, const juce::String& name);
        ~AnswerStep();

    private:
        UndoHistory* history;
        juce::String name;
        std::unique_ptr<uint8_t[]> before;
        JUCE_DECLARE_NON_COPYABLE (AnswerStep)
    };

    /** While it lives, the steps recorded come from origin (else from this window). */
    class From
    {
    public:
        From (UndoHistory* history, StepOrigin origin);
        ~From();

    private:
        UndoHistory* history;
        StepOrigin previous = StepOrigin::window;
        JUCE_DECLARE_NON_COPYABLE (From)
    };

    /** Records a transaction of the attached device as a step (what the listener does). */
    void record (const RegisterTransaction& transaction);

private:
    void transactionEnded (CSysExRegisters&, const RegisterTransaction&) override;
    void registerChanged (CSysExRegisters&, const RegisterChange&) override;
    void answerStored (CSysExRegisters&, uint16_t first, int count) override;
    /** The values an answer changed, one step each, from the converter. */
    void recordHeardChanges();
    void push (UndoStep step);

    /** Writes the step's before (undo) or after values in one transaction; false, with nothing
        written and the reason given, when a value is missing or refused. */
    bool apply (const UndoStep& step, bool undoing, juce::String& why);
    /** Reads the step's registers back and remembers what they must hold. */
    void confirm (const UndoStep& step, const juce::String& what);
    void skip (std::deque<UndoStep>& steps, const juce::String& what, const juce::String& why);

    struct Expected
    {
        uint16_t address;
        uint8_t mask, value;
        int32_t tag;
    };

    CMidiDevice* device = nullptr;
    std::deque<UndoStep> undoSteps, redoSteps;
    bool applying = false;
    int answerSteps = 0; // AnswerStep scopes open: their answers are their step
    StepOrigin origin = StepOrigin::window;
    uint32_t changeCount = 0;
    std::vector<RegisterChange> heard; // what the device's answer changed, until it is whole
    std::vector<Expected> expected; // registers an undo or redo wrote, until the device answers
    juce::String expectedWhat;

    JUCE_DECLARE_NON_COPYABLE (UndoHistory)
};
} // namespace tavo
