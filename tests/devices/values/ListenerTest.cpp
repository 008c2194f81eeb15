/*
 * Tests how the device object tells its listeners about register changes. Recorder keeps the
 * changes it hears, so a test can compare what several listeners got, where a change came from,
 * and who was still called after a removal. Changes are caused by setters on the device object or
 * by reading a register altered in the simulator.
 */
#include "devices/values/DeviceValues.h"

#include "OpenedDevice.h"

#include <gtest/gtest.h>

namespace
{
struct Recorder : tavo::RegisterListener
{
    void registerChanged (CSysExRegisters& d, const tavo::RegisterChange& c) override
    {
        // The change is stored before the hook runs, so it counts even when the hook removes this
        // recorder.
        changes.push_back (c);
        if (onChange)
            onChange (d);
    }
    std::vector<tavo::RegisterChange> changes;
    std::function<void (CSysExRegisters&)> onChange;
};
} // namespace

TEST (RegisterListeners, TwoListenersHearOneChangeWithWhereItCameFrom)
{
    OpenedDevice d;
    Recorder a, b;
    d.device.AddListener (&a);
    d.device.AddListener (&b);

    ASSERT_TRUE (d.device.SetOutputMute (0, true));
    for (auto* r : { &a, &b })
    {
        ASSERT_EQ (r->changes.size(), 1u);
        EXPECT_EQ (r->changes[0].address, REG_OUT_MUTE);
        EXPECT_EQ (r->changes[0].after & 1, 1);
        EXPECT_EQ (r->changes[0].origin, tavo::ChangeOrigin::write);
    }

    // A change made on the converter itself arrives as the answer to a read.
    d.sim->setRegister (REG_MONITOR_LEVEL, 100);
    ASSERT_TRUE (d.device.WaitForResponse (REG_MONITOR_LEVEL, REG_MONITOR_LEVEL));
    for (auto* r : { &a, &b })
    {
        ASSERT_EQ (r->changes.size(), 2u);
        EXPECT_EQ (r->changes[1].address, REG_MONITOR_LEVEL);
        EXPECT_EQ (r->changes[1].after, 100);
        EXPECT_EQ (r->changes[1].origin, tavo::ChangeOrigin::deviceAnswer);
        EXPECT_EQ (tavo::values::valuesChangedBy (r->changes[1]), std::vector { *tavo::values::find ("Monitor Out level") });
    }

    // Writing what the register already holds is no change.
    ASSERT_TRUE (d.device.SetOutputMute (0, true));
    EXPECT_EQ (a.changes.size(), 2u);
    // The recorders are declared after the device and so are destroyed before it. Removing them
    // first keeps it from holding dangling pointers.
    d.device.RemoveListener (&a);
    d.device.RemoveListener (&b);
}

TEST (RegisterListeners, AListenerMayRemoveItselfAndAnotherWhileBeingCalled)
{
    OpenedDevice d;
    Recorder first, second, third;
    d.device.AddListener (&first);
    d.device.AddListener (&second);
    d.device.AddListener (&third);
    // Called last-added first: the third removes itself and the first before they are called.
    third.onChange = [&] (CSysExRegisters& device)
    {
        // The list changes while it is being walked, and second, which lies between the two
        // removed ones, must still get its call.
        device.RemoveListener (&third);
        device.RemoveListener (&first);
    };

    ASSERT_TRUE (d.device.SetOutputDim (1, true));
    EXPECT_EQ (third.changes.size(), 1u);
    EXPECT_EQ (second.changes.size(), 1u);
    EXPECT_EQ (first.changes.size(), 0u) << "removed before its turn";

    // Switching dim off again is a real change, so it shows who is still registered: second alone.
    ASSERT_TRUE (d.device.SetOutputDim (1, false));
    EXPECT_EQ (third.changes.size(), 1u);
    EXPECT_EQ (second.changes.size(), 2u);
    d.device.RemoveListener (&second);
}
