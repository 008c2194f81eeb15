#pragma once

#include <juce_core/juce_core.h>

namespace tavo
{
/** The unpacked size a package may have in all: the sum of its entries stays below this. */
constexpr juce::int64 maxUnpackedPackageBytes = (juce::int64) 1 << 30;

/** Why the entries of an archive may not be unpacked into a folder, or empty when they may:
    every entry is a plain file or folder (no link, no device or pipe), stays inside the folder
    (no absolute name, no name starting with "~", no ".." part, nothing else that leads out), the
    first entry is a file (the installer), and the sizes the archive declares sum to less than
    maxUnpackedBytes. */
juce::String checkPackageEntries (const juce::ZipFile& zip, juce::int64 maxUnpackedBytes = maxUnpackedPackageBytes);

/** What unpacking a package did. */
struct UnpackResult
{
    juce::File folder;    // the new folder the entries went into; it is gone again after a failure
    juce::File installer; // the first entry, in that folder
    juce::String error;   // why it failed; empty when every entry was written whole
};

/** Checks every entry (checkPackageEntries) before it writes any, makes a new folder
    "<prefix>-XXXXXX" in `parent` that only this user may open, and writes the entries into it in
    order. It stops at the first entry that fails: one longer or shorter than the size it declared,
    one whose name an earlier entry already wrote, one that cannot be written. After any failure
    the folder is removed with everything written into it, so a package is either unpacked whole
    or not at all. */
UnpackResult unpackPackage (juce::ZipFile& zip, const juce::File& parent, const juce::String& prefix);
} // namespace tavo
