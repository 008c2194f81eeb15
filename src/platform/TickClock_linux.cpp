#include "platform/TickClock.h"

#include <juce_events/juce_events.h>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

namespace tavo
{
namespace
{
/** One period's descriptor and its subscribers. Without a timer descriptor it falls back on a
    JUCE timer. A clock is kept for the program's run and only stopped while nobody subscribes,
    so that a subscription may end inside a tick. */
class Clock : private juce::Timer
{
public:
    explicit Clock (int periodMs)
        : period (periodMs), fd (::timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
    }

    /** Starts or stops the ticks; a clock nobody listens to wakes nobody. */
    void run (bool on)
    {
        if (fd < 0)
        {
            if (on)
                startTimer (period);
            else
                stopTimer();
            return;
        }
        const long ns = on ? (long) period * 1000000L : 0L;
        itimerspec timing{};
        timing.it_interval.tv_sec = ns / 1000000000L;
        timing.it_interval.tv_nsec = ns % 1000000000L;
        timing.it_value = timing.it_interval;
        ::timerfd_settime (fd, 0, &timing, nullptr);
        // Registered only while running: the message loop's registrations end when JUCE shuts
        // down, and a later run starts from a new loop.
        if (on)
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { expired(); });
        else
            juce::LinuxEventLoop::unregisterFdCallback (fd);
    }

    std::map<int, std::shared_ptr<TickClock::Callback>> callbacks;

private:
    void expired()
    {
        std::uint64_t count = 0;
        while (::read (fd, &count, sizeof (count)) < 0 && errno == EINTR) {}
        timerCallback();
    }

    void timerCallback() override
    {
        // A callback may end its own or another's subscription: each is looked up as it comes.
        std::vector<int> keys;
        for (const auto& [key, callback] : callbacks)
            keys.push_back (key);
        for (int key : keys)
            if (auto it = callbacks.find (key); it != callbacks.end())
            {
                const auto callback = it->second; // stays alive while it runs
                (*callback)();
            }
    }

    const int period;
    const int fd;
};

// By period; message thread only. Never destroyed: the message loop may be gone at exit.
std::map<int, Clock*>& clocks()
{
    static auto* all = new std::map<int, Clock*>();
    return *all;
}
int lastKey = 0;
} // namespace

std::unique_ptr<TickClock::Subscription> TickClock::subscribe (int periodMs, Callback callback)
{
    auto& clock = clocks()[periodMs];
    if (clock == nullptr)
        clock = new Clock (periodMs);
    if (clock->callbacks.empty())
        clock->run (true);
    const int key = ++lastKey;
    clock->callbacks[key] = std::make_shared<Callback> (std::move (callback));
    return std::unique_ptr<Subscription> (new Subscription (periodMs, key));
}

TickClock::Subscription::~Subscription()
{
    auto it = clocks().find (period);
    if (it == clocks().end())
        return;
    it->second->callbacks.erase (key);
    if (it->second->callbacks.empty())
        it->second->run (false);
}
} // namespace tavo
