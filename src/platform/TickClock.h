#pragma once

#include <functional>
#include <memory>

namespace tavo
{
/** A steady tick on the message thread, for the device service loop and the clocks of the control
    service. It is a timer descriptor the message loop waits on with everything else, so a tick
    wakes the message thread once and no other thread: JUCE's timers hand every tick from a thread
    of their own to the message thread and back. Everyone ticking at one period shares one
    descriptor and is called in the order they subscribed. A tick that comes late is not caught up. */
class TickClock
{
public:
    using Callback = std::function<void()>;

    /** Ticks for as long as it exists. */
    class Subscription
    {
    public:
        ~Subscription();
        Subscription (const Subscription&) = delete;
        Subscription& operator= (const Subscription&) = delete;

    private:
        friend class TickClock;
        Subscription (int periodMs, int id) : period (periodMs), key (id) {}
        int period, key;
    };

    /** Calls callback every periodMs milliseconds on the message thread, from the next tick on. */
    static std::unique_ptr<Subscription> subscribe (int periodMs, Callback callback);
};
} // namespace tavo
