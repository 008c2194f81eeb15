#pragma once

#include <juce_core/juce_core.h>

/** Where the USB audio driver's interface library is looked for:
    <base>/Varkworks/<driver folder>/<library>, in a fixed order of three places. */
namespace tavo
{
/** The platform's folder for installed programs (/opt on Linux). */
juce::File defaultUsbDriverBaseFolder();

/** The file name of a shared library with the platform's prefix and suffix ("tavousbapi" gives
    "libtavousbapi.so" on Linux). */
juce::String sharedLibraryFileName (const juce::String& stem);

/** The base folder in use: the platform's, unless a test has replaced it. */
juce::File usbDriverBaseFolder();

/** Replaces the base folder for the whole process; an empty File restores the platform's. */
void setUsbDriverBaseFolder (const juce::File& folder);

/** The three library files, in the order they are tried. */
juce::Array<juce::File> usbDriverLibraryCandidates();
} // namespace tavo
