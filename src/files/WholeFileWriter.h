#pragma once

#include <juce_core/juce_core.h>

namespace tavo
{
/** Replaces a file's contents whole, or not at all.

    The bytes go to a temporary file beside the target; every byte is checked written (a full
    disk gives short writes, not only errors), the temporary file is synced, renamed over the
    target and the folder synced, so a crash, a full disk or a read-only folder never leaves a
    cut file behind. The folder is made when missing. An existing file keeps its permissions; a
    symbolic link keeps pointing where it did and the file it names is replaced.

    On failure the old file is untouched, the temporary file is removed, and the result says why
    in words fit for a message box ("there is no space left on the disk").

    A file holding a secret is written ownerOnly: readable by the user alone from its first byte
    (an existing file keeps its permissions less the group's and others'). */
enum class FileAccess
{
    keep,
    ownerOnly
};

juce::Result writeFileWhole (const juce::File& file, const void* data, size_t size, FileAccess access = FileAccess::keep);

/** The text as UTF-8. */
juce::Result writeFileWhole (const juce::File& file, const juce::String& text);

/** The bytes of a memory block (a MemoryOutputStream's getMemoryBlock(), for instance). */
juce::Result writeFileWhole (const juce::File& file, const juce::MemoryBlock& data);
} // namespace tavo
