#include "service/ServiceRunner.h"

namespace tavo::service
{
ServiceRunner::ServiceRunner (std::unique_ptr<ControlService> service)
    : running (std::move (service))
{
    juce::LinuxEventLoop::registerFdCallback (running->eventFd(), [this] (int) { running->pump(); });
    startTimer (16);
}

ServiceRunner::~ServiceRunner()
{
    stopTimer();
    juce::LinuxEventLoop::unregisterFdCallback (running->eventFd());
}
} // namespace tavo::service
