#pragma once

#include <memory>

namespace tavo
{
/** While the object lives, the windows are painted on the program's own 16 ms tick instead of on
    the toolkit's vertical-blank timer. That timer (100 Hz where the display names no refresh
    rate, the screen's rate otherwise) hands every beat from the toolkit's timer thread to the
    message thread and back, a few hundred wakeups a second with nothing to paint; the tick wakes
    the message thread alone, once, and is already there for the devices. The toolkit's timer is
    slowed to a few beats a second rather than stopped, so that a window painted before or after
    this object still is. Message thread only; one object at a time. */
class WindowPainting
{
public:
    /** toolkitBeatsPerSecond: what the toolkit's timer is slowed to, at least 1. */
    explicit WindowPainting (int toolkitBeatsPerSecond = 4);
    ~WindowPainting();
    WindowPainting (const WindowPainting&) = delete;
    WindowPainting& operator= (const WindowPainting&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace tavo
