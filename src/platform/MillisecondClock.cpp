/*
 * Reads the time through an atomic clock pointer, using JUCE's counter while it is null.
 */
#include "platform/MillisecondClock.h"

namespace tavo
{
namespace
{
    std::atomic<MillisecondClock*> installedClock { nullptr };
}

juce::uint32 millisecondCounter() noexcept
{
    if (auto* clock = installedClock.load (std::memory_order_acquire))
        return clock->now();
    return juce::Time::getMillisecondCounter();
}

void setMillisecondClock (MillisecondClock* clock) noexcept
{
    // Only the pointer is kept, so the clock must outlive its installation.
    installedClock.store (clock, std::memory_order_release);
}
} // namespace tavo
