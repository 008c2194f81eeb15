/*
 * Ties a control service to the message loop for as long as the runner lives.
 */
#include "service/ServiceRunner.h"

namespace tavo::service
{
ServiceRunner::ServiceRunner (std::unique_ptr<ControlService> service)
    : running (std::move (service))
{
    juce::LinuxEventLoop::registerFdCallback (running->eventFd(), [this] (int) { running->pump(); });
    ticks = TickClock::subscribe (16, [this] { running->tick(); });
}

ServiceRunner::~ServiceRunner()
{
    // The callbacks reach the service through this object, so they end first.
    ticks.reset();
    juce::LinuxEventLoop::unregisterFdCallback (running->eventFd());
}
} // namespace tavo::service
