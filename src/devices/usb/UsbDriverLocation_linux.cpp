/*
 * Supplies the Linux install folder and shared library naming.
 */
#include "devices/usb/UsbDriverLocation.h"

namespace tavo
{
juce::File defaultUsbDriverBaseFolder() { return juce::File ("/opt"); }

juce::String sharedLibraryFileName (const juce::String& stem) { return "lib" + stem + ".so"; }
} // namespace tavo
