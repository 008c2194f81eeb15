/*
 * Checks that millisecondCounter reads a ScopedMillisecondClock's clock while one is installed,
 * and the system counter afterwards.
 */
#include "platform/MillisecondClock.h"

#include <gtest/gtest.h>

TEST (MillisecondClock, ReadsTheInstalledClockAndFallsBackToTheSystemCounter)
{
    tavo::ManualClock clock (0xFFFFFFF0u, 0);
    {
        tavo::ScopedMillisecondClock installed (clock);
        const auto before = tavo::millisecondCounter();
        clock.advance (0x20);
        // The counter goes from 0xFFFFFFF0 past zero to 0x10, and unsigned 32-bit subtraction
        // still gives 0x20.
        EXPECT_EQ (tavo::millisecondCounter() - before, 0x20u) << "differences stay right across the wrap";
    }
    const auto system = juce::Time::getMillisecondCounter();
    EXPECT_LE (tavo::millisecondCounter() - system, 1000u);
}

TEST (MillisecondClock, StepsOnEveryReadingSoBusyWaitsEnd)
{
    tavo::ManualClock clock (0, 5);
    tavo::ScopedMillisecondClock installed (clock);
    EXPECT_EQ (tavo::millisecondCounter(), 0u);
    EXPECT_EQ (tavo::millisecondCounter(), 5u);
}
