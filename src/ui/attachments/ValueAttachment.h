#pragma once

#include "devices/protocol/CSysExRegisters.h"
#include "devices/values/DeviceValues.h"

#include <functional>
#include <memory>

class CMidiDevice;

/** Binds one control to one device value: the control shows what the device's image holds, the
    user's gesture writes the value back, and a whole gesture (mouse down to up, one click, one
    key) is one device transaction. The thin attachments per control kind are in
    ControlAttachments.h; the rule of which strips a gesture reaches is in Gesture.h. */
namespace tavo::attachments
{
/** The device a control works on now (a page's device may come and go), or nullptr. */
using DeviceSource = std::function<CMidiDevice*()>;

class ValueAttachment
{
public:
    ValueAttachment (values::ValueRef ref, DeviceSource device);
    virtual ~ValueAttachment();

    /** The value the control stands for, and its tag (the control's identity). */
    values::ValueRef valueRef() const noexcept { return ref; }
    int tag() const noexcept { return ref.tag(); }

    /** Binds the control to another value (the source strips follow the selected output pair);
        the next refresh shows it. */
    void setValueRef (values::ValueRef newRef) noexcept { ref = newRef; }

    /** Shows the value the device holds, except while a mouse button is held or a gesture is
        open: the user's hand wins over the image. True when the control was refreshed. */
    bool refresh();

    /** Opens the gesture: every write until endGesture is one transaction of the device. Nested
        calls are ignored. */
    void beginGesture();
    void endGesture();
    bool inGesture() const noexcept { return transaction != nullptr; }

    /** Writes a value (this control's, or one a gesture on it reaches) inside the gesture, or
        inside a transaction of its own when none is open. False without a device or when the
        device refused it. */
    bool write (values::ValueRef target, values::Value value);
    bool write (values::Value value) { return write (ref, value); }

    CMidiDevice* device() const { return source ? source() : nullptr; }

protected:
    /** Puts the value on the control without notifying anyone. */
    virtual void show (values::Value value) = 0;

private:
    values::ValueRef ref;
    DeviceSource source;
    std::unique_ptr<CSysExRegisters::Transaction> transaction;

    JUCE_DECLARE_NON_COPYABLE (ValueAttachment)
};
} // namespace tavo::attachments
