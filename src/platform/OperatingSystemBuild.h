#pragma once

#include <juce_core/juce_core.h>

namespace tavo
{
/** The operating system's build figure for the system report: the kernel release on Linux,
    "0" where it cannot be read. */
juce::String getOperatingSystemBuild();
} // namespace tavo
