#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tavo
{
/** An application version "major.minor.patch" as the version file writes it, and the one number
    versions are compared by: major × 65536 + minor × 256 + patch. */
struct AppVersion
{
    int major = 0, minor = 0, patch = 0;
    juce::int64 packed = 0;
};

/** Reads "1.0.27", "1.1" or "2": each part is the integer at the start of the text after its dot
    (0 when there is none), so a missing part counts as 0. */
AppVersion parseAppVersion (const juce::String& text);

/** A driver version "a.b.c.d" and its packed form ((a × 256 + b) × 256 + c) × 256 + d, the form
    the mixer driver reports (a in the top byte). Missing parts count as 0. */
struct DriverVersion
{
    int parts[4] {};
    juce::uint32 packed = 0;
};

DriverVersion parseDriverVersion (const juce::String& text);

/** The serial numbers one device (or one remembered connection) adds to the version-file query. */
struct DeviceSerials
{
    juce::uint32 serial = 0xFFFFFFFF;
    juce::uint32 xbaySerial = 0xFFFFFFFF;
};

/** The query of the version-file request: "?SN=..&XSN=..&SN=.." for every valid serial number of
    the active devices or, when there are none, of the remembered connections. Empty when no
    number is valid. */
juce::String buildVersionQuery (const std::vector<DeviceSerials>& activeDevices,
                                const std::vector<DeviceSerials>& rememberedConnections);

/** The extra header line sent with every update download. */
juce::String userAgentHeader (const juce::String& applicationName, const juce::String& applicationVersion,
                              const juce::String& operatingSystemName);

/** Whether a package name from the version file may become a file name in the downloads folder
    and the last part of a download address: letters, digits, '.', '_', '-' and '+', no leading
    dot, at most 200 characters. */
bool isPlainPackageName (const juce::String& name);
} // namespace tavo
