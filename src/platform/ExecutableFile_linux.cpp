/*
 * Finds the running program through the kernel's /proc/self/exe link, or asks JUCE where that link
 * is missing.
 */
#include "platform/ExecutableFile.h"

namespace tavo
{
juce::File getExecutableFile()
{
    const juce::File link ("/proc/self/exe");
    if (link.isSymbolicLink())
        return link.getLinkedTarget();
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}
} // namespace tavo
