#pragma once

#include "devices/values/DeviceValues.h"

#include <cstdint>
#include <vector>

class CMidiDevice;

namespace tavo
{
/** Where a step of the history came from. */
enum class StepOrigin : uint8_t
{
    window,    // a gesture or command in this program's window
    client,    // tavoctl or another program through the control service
    scene,     // a scene opened
    converter, // seen on the converter: its front panel, another computer
    restored   // the values kept from before a reconnect, put back
};

/** "this window", "tavoctl or another client", "a scene", "on the converter", "restored after
    reconnect": how the history window says it. */
juce::String originText (StepOrigin origin);
/** "window", "client", "scene", "converter", "restored": how the control protocol says it. */
juce::String originKey (StepOrigin origin);

/** One step of a converter's undo history: what the user did (the transaction's name) and every
    value it changed, before and after. A mix value is kept as its two crosspoint gains, so that
    going back gives the very register bytes it had (a fader level and pan read from two gains
    need not give them again). Kept small: a step over every value of a converter is some tens of
    kilobytes. */
struct UndoStep
{
    /** A value before and after, packed: every value's number and pan fit 16 bits. */
    struct Entry
    {
        int32_t tag = 0; // the value's tag, with shownBit when the device had the value then
        int16_t beforeNumber = 0, beforePan = 0, afterNumber = 0, afterPan = 0;

        /** Above every bit of a value's tag. */
        static constexpr int32_t shownBit = 1 << 30;

        values::ValueRef ref() const { return values::ValueRef::fromTag (tag & ~shownBit); }
        /** Whether the device had the value when the step was made: a gesture that reaches every
            strip also writes the values of strips not shown, which only these may lack later. */
        bool wasShown() const { return (tag & shownBit) != 0; }
        values::Value before() const { return { beforeNumber, beforePan }; }
        values::Value after() const { return { afterNumber, afterPan }; }
    };

    juce::String name;
    std::vector<Entry> entries;
    StepOrigin origin = StepOrigin::window;
    juce::int64 time = 0; // when it was made, milliseconds since 1970

    /** The memory the step holds. */
    size_t bytes() const { return sizeof (UndoStep) + entries.capacity() * sizeof (Entry) + (size_t) name.getNumBytesAsUTF8(); }
};

/** The step a transaction of the device was: the values its changes touched, read from the image
    as it was before (the changes' before bytes) and as it is now. Empty entries when the changes
    touched no value (a meter block, an identity register). */
UndoStep makeUndoStep (CMidiDevice& device, const RegisterTransaction& transaction);
} // namespace tavo
