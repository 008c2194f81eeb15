/*
 * Builds the ordered list of library paths below a base folder that can be replaced for the whole
 * process, with a lock guarding the replacement.
 */
#include "devices/usb/UsbDriverLocation.h"

namespace tavo
{
namespace
{
    juce::CriticalSection overrideLock;
    juce::File overrideFolder;
} // namespace

juce::File usbDriverBaseFolder()
{
    const juce::ScopedLock sl (overrideLock);
    // An empty File means no replacement. The result is copied while the lock is held.
    return overrideFolder == juce::File() ? defaultUsbDriverBaseFolder() : overrideFolder;
}

void setUsbDriverBaseFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (overrideLock);
    overrideFolder = folder;
}

juce::Array<juce::File> usbDriverLibraryCandidates()
{
    const auto vendor = usbDriverBaseFolder().getChildFile ("Varkworks");
    return {
        vendor.getChildFile ("Tavo USB Audio Driver").getChildFile (sharedLibraryFileName ("tavousbapi")),
        vendor.getChildFile ("XC-USB Audio Driver").getChildFile (sharedLibraryFileName ("tusbaudioapi")),
        vendor.getChildFile ("XC-USB Audio Driver").getChildFile (sharedLibraryFileName ("xcusbaudapi")),
    };
}
} // namespace tavo
