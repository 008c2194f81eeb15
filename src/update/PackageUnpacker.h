#pragma once

#include <juce_core/juce_core.h>

namespace tavo
{
/** The unpacked size a package may have in all: the sum of its entries stays below this. */
constexpr juce::int64 maxUnpackedPackageBytes = (juce::int64) 1 << 30;

/** Why the entries of an archive may not be unpacked into a folder, or empty when they may:
    every entry is a plain file or folder (no link, no device or pipe), stays inside the folder
    (no absolute name, no ".." part), the first entry is a file (the installer), and the sizes the
    archive declares sum to less than maxUnpackedBytes. */
juce::String checkPackageEntries (const juce::ZipFile& zip, juce::int64 maxUnpackedBytes = maxUnpackedPackageBytes);

/** What unpacking a package did. */
struct UnpackResult
{
    juce::File installer;            // where the first entry went
    bool installerUnpacked = false;  // the first entry was written whole
    juce::String error;              // the first failure; empty when every entry was written
};

/** Writes the entries of a checked archive into the folder in order, replacing existing files and
    stopping at the first entry that fails. An entry that turns out longer or shorter than the size
    it declared fails, and a file left half written is removed. Nothing is written through a link
    found inside the folder. */
UnpackResult unpackPackage (juce::ZipFile& zip, const juce::File& destination);
} // namespace tavo
