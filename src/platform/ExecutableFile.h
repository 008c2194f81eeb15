#pragma once

#include <juce_core/juce_core.h>

namespace tavo
{
/** The running program's file, for the system report. JUCE's own answer is built from the name
    the program was started with, so a program found through PATH would be placed in the
    current folder; on Linux the kernel's link to the executable is read instead. */
juce::File getExecutableFile();
} // namespace tavo
