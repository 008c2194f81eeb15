/*
 * Takes the release field of uname, or "0" when the call fails.
 */
#include "platform/OperatingSystemBuild.h"

#include <sys/utsname.h>

namespace tavo
{
juce::String getOperatingSystemBuild()
{
    struct utsname names {};
    if (::uname (&names) != 0)
        return "0";
    return juce::String (names.release);
}
} // namespace tavo
