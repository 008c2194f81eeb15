/*
 * Ties a control to a device value: refresh reads from the device into show(), and write sends
 * values back. The device is looked up afresh on every call, and an open transaction doubles as
 * the flag that a gesture is running.
 */
#include "ui/attachments/ValueAttachment.h"

#include "devices/protocol/CMidiDevice.h"
#include "ui/attachments/Gesture.h"

namespace tavo::attachments
{
ValueAttachment::ValueAttachment (values::ValueRef valueRef, DeviceSource device)
    : ref (valueRef)
    , source (std::move (device))
{
}

ValueAttachment::~ValueAttachment() = default;

bool ValueAttachment::refresh()
{
    if (inGesture() || mouseButtonHeld())
        return false;
    auto* d = device();
    if (d == nullptr)
        return false;
    show (values::read (ref, *d));
    return true;
}

void ValueAttachment::beginGesture()
{
    if (transaction != nullptr)
        return;
    // Without a device no transaction is made, so inGesture() stays false and refresh is not
    // blocked.
    if (auto* d = device())
        transaction = std::make_unique<CSysExRegisters::Transaction> (*d, values::nameOf (ref));
}

void ValueAttachment::endGesture()
{
    transaction.reset();
}

bool ValueAttachment::write (values::ValueRef target, values::Value value)
{
    auto* d = device();
    if (d == nullptr)
        return false;
    // Lives until the write below has returned.
    const CSysExRegisters::Transaction scope (*d, values::nameOf (target));
    return values::write (target, *d, value);
}
} // namespace tavo::attachments
