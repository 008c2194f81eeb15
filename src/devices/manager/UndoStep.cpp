/*
 * Turns a finished register transaction into a compact undo step, and supplies the display text
 * and protocol key for a step's origin. The changed values are read twice from the device's
 * register image: once as it stands, and once with the transaction's earlier bytes in place. Both
 * passes walk one list of refs, so an index means the same value in each. Entries that read the
 * same on both sides are dropped at the end.
 */
#include "devices/manager/UndoStep.h"

#include "devices/protocol/CMidiDevice.h"

#include <algorithm>

namespace tavo
{
namespace
{
    /** The refs to keep for the values changed: a whole mix value becomes its two gains. */
    std::vector<values::ValueRef> keptRefs (const RegisterTransaction& transaction)
    {
        std::vector<values::ValueRef> refs;
        for (const auto& ref : values::valuesChangedBy (transaction))
        {
            if (ref.family == values::Family::mix && ref.part == values::Part::whole)
            {
                refs.push_back ({ ref.family, ref.index, values::Part::left });
                refs.push_back ({ ref.family, ref.index, values::Part::right });
            }
            else
                refs.push_back (ref);
        }
        return refs;
    }
} // namespace

juce::String originText (StepOrigin origin)
{
    switch (origin)
    {
        case StepOrigin::window: return "this window";
        case StepOrigin::client: return "tavoctl or another client";
        case StepOrigin::scene: return "a scene";
        case StepOrigin::converter: return "on the converter";
        case StepOrigin::restored: return "restored after reconnect";
    }
    // Reached only by a value that is none of the enumerators, which gives an empty string. With
    // no default label in the switch, a compiler can warn when a new origin has no text.
    return {};
}

juce::String originKey (StepOrigin origin)
{
    switch (origin)
    {
        case StepOrigin::window: return "window";
        case StepOrigin::client: return "client";
        case StepOrigin::scene: return "scene";
        case StepOrigin::converter: return "converter";
        case StepOrigin::restored: return "restored";
    }
    return {};
}

UndoStep makeUndoStep (CMidiDevice& device, const RegisterTransaction& transaction)
{
    // The origin stays at its default, window, so a caller recording any other kind of step has to
    // set it afterwards.
    UndoStep step;
    step.name = transaction.name;
    step.time = juce::Time::currentTimeMillis();
    const auto refs = keptRefs (transaction);
    step.entries.resize (refs.size());
    for (size_t i = 0; i < refs.size(); ++i)
    {
        const auto after = values::read (refs[i], device);
        // Whether the device has the value is asked here, outside the scope below, so the bit
        // reflects the present image and not the earlier one.
        step.entries[i].tag = refs[i].tag() | (values::exists (refs[i], device) ? UndoStep::Entry::shownBit : 0);
        step.entries[i].afterNumber = (int16_t) after.number;
        step.entries[i].afterPan = (int16_t) after.pan;
    }
    {
        // The braces end this object's life before the entries are filtered, which confines the
        // earlier image to the reads in this loop.
        const CSysExRegisters::ImageBefore before (device, transaction.changes);
        for (size_t i = 0; i < refs.size(); ++i)
        {
            const auto value = values::read (refs[i], device);
            step.entries[i].beforeNumber = (int16_t) value.number;
            step.entries[i].beforePan = (int16_t) value.pan;
        }
    }
    // A value whose bits changed but reads the same (an unknown code on either side) is no step.
    step.entries.erase (std::remove_if (step.entries.begin(), step.entries.end(), [] (const UndoStep::Entry& e)
                                        { return e.before() == e.after(); }),
                        step.entries.end());
    // bytes() counts capacity, not size, so the room left by erased entries would otherwise be
    // charged to the step.
    step.entries.shrink_to_fit();
    return step;
}
} // namespace tavo
