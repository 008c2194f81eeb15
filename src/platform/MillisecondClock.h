#pragma once

#include <juce_core/juce_core.h>

namespace tavo
{
/** The process millisecond counter that every protocol, link and meter timing reads.
    32 bits and wrapping: take differences as unsigned 32-bit values.
    Tests install a ManualClock so that 500 ms waits and 3-second silences run instantly. */
class MillisecondClock
{
public:
    virtual ~MillisecondClock() = default;
    virtual juce::uint32 now() = 0;
};

/** Current time in milliseconds from the installed clock (the system counter by default). */
juce::uint32 millisecondCounter() noexcept;

/** Installs a clock for the whole process; nullptr restores the system counter. */
void setMillisecondClock (MillisecondClock* clock) noexcept;

/** A clock that moves only when told to, optionally by a fixed step on every reading
    so that busy waits which poll the clock still come to an end. */
class ManualClock : public MillisecondClock
{
public:
    explicit ManualClock (juce::uint32 start = 1000, juce::uint32 stepPerReading = 0)
        : current (start), step (stepPerReading) {}

    juce::uint32 now() override { return current.fetch_add (step.load()); }
    void advance (juce::uint32 ms) { current += ms; }
    void set (juce::uint32 ms) { current = ms; }
    void setStepPerReading (juce::uint32 ms) { step = ms; }
    juce::uint32 peek() const { return current.load(); }

private:
    std::atomic<juce::uint32> current, step;
};

/** Installs a clock for the lifetime of this object. */
class ScopedMillisecondClock
{
public:
    explicit ScopedMillisecondClock (MillisecondClock& clock) { setMillisecondClock (&clock); }
    ~ScopedMillisecondClock() { setMillisecondClock (nullptr); }
    JUCE_DECLARE_NON_COPYABLE (ScopedMillisecondClock)
};
} // namespace tavo
