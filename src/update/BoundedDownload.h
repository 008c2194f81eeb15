#pragma once

#include "update/NewFiles.h"

#include <juce_core/juce_core.h>

namespace tavo
{
/** A download of one address into one file on a thread of its own, for the update checker.

    Unlike URL::downloadToFile it counts only status 200 as success and never writes the body of
    any other answer, gives up on a body larger than a limit (declared or not), reports a file it
    cannot write, never replaces or removes a file it did not make, and removes whatever it wrote
    when the download fails. The connection is made on the download thread, so a server that does
    not answer never holds up the caller.

    The listener's finished() is called once, on the download thread, unless the task is
    destroyed first (which cancels it). Read the results only after finished() was called. */
class BoundedDownloadTask : public juce::URL::DownloadTask,
                            private juce::Thread
{
public:
    /** How the body is kept: written as it arrives into a new private file beside the target,
        which getTargetLocation() then names and the target itself is never touched (large
        packages: the caller moves the file where it belongs, or removes it); or kept in memory
        and written whole over the target once complete, so a cut or failed download never leaves
        a partial file and an existing target survives a failure (small files of the program's own). */
    enum class Storage
    {
        streamed,
        whole
    };

    /** Starts the download; nullptr with `whyNot` set when the target cannot be written. A
        streamed download's private file is made before this returns. */
    static std::unique_ptr<BoundedDownloadTask> start (const juce::URL& url, const juce::File& target,
                                                       const juce::String& extraHeaders, juce::int64 maxBytes,
                                                       juce::URL::DownloadTaskListener* listener, juce::String& whyNot,
                                                       Storage storage = Storage::streamed);

    ~BoundedDownloadTask() override;

    /** Why the download failed ("the server answered 404", ...); empty after a success. */
    juce::String getFailure() const { return failure; }

    /** Whether the server answered at all (false: no connection, no HTTP answer). */
    bool gotAnswer() const noexcept { return httpCode > 0; }

    static constexpr int connectionTimeoutMs = 15000;

private:
    BoundedDownloadTask (const juce::URL& url, const juce::File& target, const juce::String& extraHeaders,
                         juce::int64 maxBytes, juce::URL::DownloadTaskListener* listener,
                         std::unique_ptr<NewPrivateFile> out);

    void run() override;
    juce::String transfer();
    bool write (const void* data, size_t size);
    juce::String storeWhole();

    juce::WebInputStream stream;
    std::unique_ptr<NewPrivateFile> output; // null when stored whole
    juce::MemoryOutputStream whole;
    const juce::int64 maxBytes;
    juce::URL::DownloadTaskListener* const listener;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoundedDownloadTask)
};
} // namespace tavo
