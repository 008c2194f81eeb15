#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tavo
{
/** A file this program has just made and alone writes, for a download: created new beside the
    file it is for (never an existing file, never through a link), readable by this user only.
    Destroying it closes it; removing it is the owner's choice. */
class NewPrivateFile
{
public:
    /** Makes "<name>-XXXXXX.part" in the target's folder; nullptr with `whyNot` set when it cannot. */
    static std::unique_ptr<NewPrivateFile> createBeside (const juce::File& target, juce::String& whyNot);

    ~NewPrivateFile();

    const juce::File& getFile() const noexcept { return file; }

    /** Writes every byte; false with getError() set when a write fails (a full disk). */
    bool write (const void* data, size_t size);

    /** Closes the file; false with getError() set when that fails. */
    bool close();

    juce::String getError() const { return error; }

private:
    NewPrivateFile (const juce::File& file, int fd);

    const juce::File file;
    int fd;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (NewPrivateFile)
};

/** Renames a file to `wanted`, or when that name is taken to "name (2).ext", "name (3).ext", ...
    in the same folder, never replacing anything found there. Returns the file it became, or
    File() (and the source stays where it was) when no name could be had. */
juce::File moveToFreeName (const juce::File& source, const juce::File& wanted);

/** Makes a new, empty folder "<prefix>-XXXXXX" in `parent` that only this user may open;
    File() when it cannot. */
juce::File makePrivateFolder (const juce::File& parent, const juce::String& prefix);
} // namespace tavo
