#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class CSysExRegisters;

/** What the device object tells its listeners: a register of the image changed, an answer from
    the device was stored, a transaction (one gesture) ended. */
namespace tavo
{
/** Where a change came from. */
enum class ChangeOrigin : uint8_t
{
    write,        // this program wrote the register (and sent it)
    deviceAnswer, // the device's answer to a read, or a block it sends on its own
    dryRun        // a write in a dry run: the image and the listeners only, nothing sent
};

/** One register whose image byte changed. */
struct RegisterChange
{
    uint16_t address = 0;
    uint8_t before = 0, after = 0;
    ChangeOrigin origin = ChangeOrigin::write;
};

/** The writes of one gesture: every register this program changed inside the outermost
    transaction scope, once each, in the order of their first change (before is the value at the
    first change, after the value at the end). */
struct RegisterTransaction
{
    juce::String name;
    std::vector<RegisterChange> changes;
};

/** Hears a device object's changes. Everything is called on the message thread, from inside the
    write or the receive that caused it; a listener may remove itself (or another) while called. */
class RegisterListener
{
public:
    virtual ~RegisterListener() = default;

    /** One image byte changed. Answers report only the bytes that differ. */
    virtual void registerChanged (CSysExRegisters&, const RegisterChange&) {}

    /** A whole answer for first .. first + count - 1 was stored (also when nothing changed). */
    virtual void answerStored (CSysExRegisters&, uint16_t first, int count) {}

    /** The outermost transaction scope ended with at least one change. */
    virtual void transactionEnded (CSysExRegisters&, const RegisterTransaction&) {}
};
} // namespace tavo
