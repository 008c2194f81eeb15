#pragma once

#include "platform/xkmixer/XkMixerDriver.h"

namespace tavo
{
/** The driver's character devices /dev/xkmixer<d>. A request is one ioctl whose number is the
    request code and whose argument is one buffer, large enough for input and output: it holds
    the input on entry and the output on return. */
class LinuxXkMixerDriver : public XkMixerDriver
{
public:
    explicit LinuxXkMixerDriver (juce::String pathPattern = "/dev/xkmixer%d") : pattern (std::move (pathPattern)) {}
    std::unique_ptr<XkMixerDevice> open (int deviceNumber) override;

private:
    juce::String pattern;
};
} // namespace tavo
