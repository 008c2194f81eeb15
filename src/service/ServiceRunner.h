#pragma once

#include "service/ControlService.h"

#include <juce_events/juce_events.h>

namespace tavo::service
{
/** Runs a control service on the message loop: its sockets as the loop finds them ready, its
    clocks on a 16 ms timer. Tests call pump() and tick() themselves instead. */
class ServiceRunner : private juce::Timer
{
public:
    explicit ServiceRunner (std::unique_ptr<ControlService> service);
    ~ServiceRunner() override;

    ControlService& service() noexcept { return *running; }

private:
    void timerCallback() override { running->tick(); }

    std::unique_ptr<ControlService> running;
};
} // namespace tavo::service
