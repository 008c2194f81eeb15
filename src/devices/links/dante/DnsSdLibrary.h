#pragma once

#include "devices/links/dante/DnsSdApi.h"

#include <juce_core/juce_core.h>

namespace tavo
{
/** Loads the DNS-SD library into library (the first candidate name that loads) and resolves
    every function into functions. No library: false, silently (a machine without DNS-SD simply
    has no Dante devices). A library without one of the functions: a message box captioned with
    the function's name, "GetProcAddress failed", and false. */
bool loadDnsSdFunctions (juce::DynamicLibrary& library, DnsSdFunctions& functions);

/** The library names tried in order: Avahi's compatibility library on Linux,
    "dante_dnssd.dll" then "dnssd.dll" elsewhere; or the override installed below. */
juce::StringArray getDnsSdLibraryNames();

/** Points the loader at other libraries for the lifetime of this object (tests use a fake). */
class ScopedDnsSdLibraryNames
{
public:
    explicit ScopedDnsSdLibraryNames (juce::StringArray names);
    ~ScopedDnsSdLibraryNames();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedDnsSdLibraryNames)
};
} // namespace tavo
