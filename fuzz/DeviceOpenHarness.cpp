/*
 * Replays the input as a converter's replies to Open on an in-memory link, then checks what the
 * identity getters decode. Bytes are delivered only from the link's write callback, so the stream
 * advances only when the device sends something. The manual clock must be in place before Open,
 * because the waits there read it to know when to give up.
 */
#include "DeviceOpenHarness.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/InMemoryLink.h"
#include "platform/MillisecondClock.h"
#include "platform/Notifier.h"

#include <algorithm>

namespace tavo::fuzzing
{
bool runDeviceOpen (const uint8_t* data, size_t size)
{
    if (size < 2)
        return true;

    // Setting the low bit keeps the xorshift state from being zero, which it could never leave;
    // seeds 4 and 5 therefore play the same plan.
    uint32_t state = ((uint32_t) data[0] << 8 | data[1]) | 1u;
    const auto next = [&state]
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const uint8_t* stream = data + 2;
    const size_t length = size - 2;

    // The waits are busy loops on the clock: each reading moves it, so a silent device times out.
    ManualClock clock (1000, 5);
    ScopedMillisecondClock scopedClock (clock);
    RecordingNotifier boxes;
    ScopedNotifier scopedBoxes (boxes);

    InMemoryLink link;
    size_t position = 0;
    // Each write is answered with 0 to 399 bytes. Once the stream is spent the size is 0, so the
    // device hears nothing more and its waits end by the clock.
    link.setWriteCallback ([&] (uint16_t, const uint8_t*, int) {
        const size_t n = std::min<size_t> (next() % 400, length - position);
        link.deliver (0, stream + position, (int) n);
        position += n;
    });

    CMidiDevice device;
    device.Open (&link, 0);
    device.Service();

    int model = 0;
    const auto name = device.GetDisplayName (&model);
    const int clockSource = device.GetClockSource();
    bool ok = name.isNotEmpty() && (clockSource == 255 || (clockSource >= 0 && clockSource <= 4))
              && device.GetBoardRevision() >= 0 && device.GetBoardRevision() <= 15;

    for (int which = 0; which < 2; ++which)
        ok = ok && device.GetLineTrim (which) >= 0 && device.GetLineTrim (which) <= 7;

    for (int input = 0; input < 5; ++input)
    {
        const auto rate = device.GetMeasuredRate (input);
        ok = ok && (rate == 0 || rate == 44100 || rate == 48000 || rate == 88200 || rate == 96000 || rate == 176400 || rate == 192000);
    }

    (void) device.GetFirmwareVersion();
    (void) device.GetSerial();
    (void) device.GetXBayKind();
    (void) device.GetXBaySerial();
    (void) device.GetXBayVersion();
    (void) device.GetFirmwareDate();
    return ok;
}
} // namespace tavo::fuzzing
