/*
 * Fetches a URL on its own thread with a size limit, either streaming into a new private file or
 * collecting in memory. start() picks the storage and constructs the task, whose constructor
 * launches the thread. There run() calls transfer(), finishes or removes the file, publishes the
 * result and then calls the listener. A null output means memory storage throughout, and an empty
 * failure text means success so far.
 */
#include "update/BoundedDownload.h"

#include "files/WholeFileWriter.h"

namespace tavo
{
std::unique_ptr<BoundedDownloadTask> BoundedDownloadTask::start (const juce::URL& url, const juce::File& target,
                                                                 const juce::String& extraHeaders, juce::int64 maxBytes,
                                                                 juce::URL::DownloadTaskListener* listener, juce::String& whyNot,
                                                                 Storage storage)
{
    if (storage == Storage::whole)
        return std::unique_ptr<BoundedDownloadTask> (new BoundedDownloadTask (url, target, extraHeaders, maxBytes, listener, nullptr));

    auto out = NewPrivateFile::createBeside (target, whyNot);
    if (out == nullptr)
        return nullptr;
    // Copied out first, because the unique_ptr is moved away in the same call that needs the name.
    const auto file = out->getFile();
    return std::unique_ptr<BoundedDownloadTask> (new BoundedDownloadTask (url, file, extraHeaders, maxBytes, listener, std::move (out)));
}

BoundedDownloadTask::BoundedDownloadTask (const juce::URL& url, const juce::File& target, const juce::String& extraHeaders,
                                          juce::int64 maxBytesToAccept, juce::URL::DownloadTaskListener* listenerToCall,
                                          std::unique_ptr<NewPrivateFile> out)
    : juce::Thread ("Update download"),
      stream (url, false),
      output (std::move (out)),
      maxBytes (maxBytesToAccept),
      listener (listenerToCall)
{
    targetLocation = target;
    stream.withExtraHeaders (extraHeaders);
    stream.withConnectionTimeout (connectionTimeoutMs);
    // Comes last, since run() may begin at once and uses the fields and stream options set above.
    startThread();
}

BoundedDownloadTask::~BoundedDownloadTask()
{
    // The exit flag goes up before the cancel, so a transfer that wakes up sees a cancellation.
    // The wait has no limit because the thread uses this object's members. For the same reason the
    // task must not be destroyed from inside finished(), which runs on the thread being waited
    // for.
    signalThreadShouldExit();
    stream.cancel();
    waitForThreadToExit (-1);
}

void BoundedDownloadTask::run()
{
    failure = transfer();
    if (failure.isEmpty() && output == nullptr)
        failure = storeWhole();
    if (output != nullptr)
    {
        // Closed even after a failed transfer, but a close error is reported only if nothing
        // failed earlier, which keeps the first cause.
        if (! output->close() && failure.isEmpty())
            failure = "[" + targetLocation.getFullPathName() + "] cannot be written: " + output->getError();
        output.reset();
        if (failure.isNotEmpty())
            targetLocation.deleteFile(); // the private file this download made, never another
    }

    // Both flags are set before the callback, so the listener sees final results.
    error = failure.isNotEmpty();
    finished = true;
    if (listener != nullptr && ! threadShouldExit())
        listener->finished (this, ! error);
}

juce::String BoundedDownloadTask::transfer()
{
    stream.connect (nullptr);
    httpCode = stream.getStatusCode();
    if (threadShouldExit())
        return "the download was cancelled";
    if (httpCode <= 0)
        return "no answer from the server";
    if (httpCode != 200)
        return "the server answered " + juce::String (httpCode);

    contentLength = stream.getTotalLength();
    const auto tooLarge = "it is larger than " + juce::String (maxBytes) + " bytes";
    // An undeclared length is -1 and passes this test; the running total in the loop then enforces
    // the limit.
    if (contentLength > maxBytes)
        return tooLarge;

    const auto cannotWrite = [this]
    {
        return "[" + targetLocation.getFullPathName() + "] cannot be written: "
               + (output != nullptr ? output->getError() : juce::String ("out of memory"));
    };
    constexpr int bufferSize = 32768;
    juce::HeapBlock<char> buffer (bufferSize);
    while (! stream.isExhausted())
    {
        if (threadShouldExit())
            return "the download was cancelled";
        const int n = stream.read (buffer.get(), bufferSize);
        if (n <= 0)
            break;
        downloaded += n;
        // Checked before writing, so no more than maxBytes is ever stored. With a limit of 100000
        // and full reads, three make 98304 and the fourth, at 131072, is refused.
        if (downloaded > maxBytes)
            return tooLarge;
        if (! write (buffer.get(), (size_t) n))
            return cannotWrite();
    }

    // The read loop also ends on an error or a dropped connection, so the total is compared here:
    // 600 bytes of a declared 1000 is a failure. Without a declared length only the stream's error
    // state can tell.
    if (stream.isError() || (contentLength >= 0 && downloaded != contentLength))
        return "the connection ended after " + juce::String (downloaded) + " of "
               + (contentLength >= 0 ? juce::String (contentLength) : juce::String ("an unknown number of")) + " bytes";
    return {};
}

bool BoundedDownloadTask::write (const void* data, size_t size)
{
    return output != nullptr ? output->write (data, size) : whole.write (data, size);
}

juce::String BoundedDownloadTask::storeWhole()
{
    const auto result = writeFileWhole (targetLocation, whole.getData(), whole.getDataSize());
    return result.wasOk() ? juce::String() : "[" + targetLocation.getFullPathName() + "] cannot be written: " + result.getErrorMessage();
}
} // namespace tavo
