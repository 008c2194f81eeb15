#pragma once

#include "platform/TickClock.h"
#include "service/ControlService.h"

#include <juce_events/juce_events.h>

namespace tavo::service
{
/** Runs a control service on the message loop: its sockets as the loop finds them ready, its
    clocks on the 16 ms tick the device service loop shares. Tests call pump() and tick()
    themselves instead. */
class ServiceRunner
{
public:
    explicit ServiceRunner (std::unique_ptr<ControlService> service);
    ~ServiceRunner();

    ControlService& service() noexcept { return *running; }

private:
    std::unique_ptr<ControlService> running;
    std::unique_ptr<TickClock::Subscription> ticks;
};
} // namespace tavo::service
