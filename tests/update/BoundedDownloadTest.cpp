/*
 * Downloads from a server on the loopback interface and checks which results count as a success
 * and what is left on disk after a failure. start() returns null and fills whyNot when the target
 * cannot be written from the outset; later failures arrive through the listener, after which the
 * task gives the reason. The tests therefore wait for the listener before they read the task. The
 * last test lowers a limit of the whole process and restores it before it judges the outcome.
 */
#include "support/LoopbackHttpServer.h"
#include "support/UpdateTestSupport.h"
#include "update/BoundedDownload.h"

#include <csignal>
#include <sys/resource.h>

using namespace tavo;
using namespace updatetest;

namespace
{
// Lets a test wait for the end of a download. The test thread is blocked in wait() meanwhile, and
// the result is stored before the signal, so success is settled once the wait returns.
struct Finished : juce::URL::DownloadTaskListener
{
    void finished (juce::URL::DownloadTask*, bool ok) override
    {
        success = ok;
        done.signal();
    }
    juce::WaitableEvent done;
    std::atomic<bool> success { false };
};

// The bytes run 0, 7, 14 and so on and wrap at 256, passing through every value before they
// repeat. A block shifted by less than 256 bytes therefore shows up as a difference.
juce::MemoryBlock bytesOf (size_t n)
{
    juce::MemoryBlock b (n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (char) (i * 7);
    return b;
}
} // namespace

TEST (BoundedDownload, OnlyAWholeAnswerWithStatus200WithinTheLimitCounts)
{
    LoopbackHttpServer server;
    const TempFolder folder;
    const auto body = bytesOf (100000);

    const struct
    {
        const char* description;
        LoopbackHttpServer::Response response;
        // The limit is inclusive: the body of 100000 bytes passes with 100000 and fails with
        // 99999. 1 << 20 is 1048576, far above the body.
        juce::int64 maxBytes;
        const char* failure; // empty: success
    } cases[] = {
        { "whole answer", { 200, body, false }, 1 << 20, "" },
        { "exactly the limit", { 200, body, false }, 100000, "" },
        { "status 404 with a body", { 404, body, false }, 1 << 20, "the server answered 404" },
        { "status 500", { 500, {}, false }, 1 << 20, "the server answered 500" },
        { "connection closed half way", { 200, body, true }, 1 << 20, "the connection ended after" },
        { "larger than the limit", { 200, body, false }, 99999, "larger than 99999 bytes" },
    };
    using Storage = BoundedDownloadTask::Storage;
    for (const auto storage : { Storage::streamed, Storage::whole })
        for (const auto& c : cases)
        {
            const auto description = juce::String (c.description) + (storage == Storage::whole ? " (stored whole)" : " (streamed)");
            server.serve ("/file.bin", c.response);
            const auto target = folder.getFile().getChildFile ("file.bin");
            // Known old content, so that the checks can tell whether the target was replaced or
            // left alone.
            target.replaceWithText ("previous");
            Finished listener;
            juce::String whyNot;
            // The task is declared after the listener it is given, so it is destroyed first, also
            // when an assertion ends the test early.
            auto task = BoundedDownloadTask::start (juce::URL (server.getBase() + "/file.bin"), target, "User-Agent: test/1",
                                                    c.maxBytes, &listener, whyNot, storage);
            ASSERT_NE (task, nullptr) << description << ": " << whyNot;
            ASSERT_TRUE (listener.done.wait (20000)) << description;

            const bool expectSuccess = juce::String (c.failure).isEmpty();
            EXPECT_EQ (listener.success.load(), expectSuccess) << description;
            EXPECT_EQ (task->hadError(), ! expectSuccess) << description;
            EXPECT_TRUE (task->getFailure().contains (c.failure)) << description << ": " << task->getFailure();
            // The status is kept when the download fails for another reason: the cut connection
            // and the oversized body still report 200.
            EXPECT_EQ (task->statusCode(), c.response.status) << description;

            // Streamed: a new private file beside the target, which is never touched.
            const auto written = task->getTargetLocation();
            if (storage == Storage::streamed)
            {
                EXPECT_EQ (target.loadFileAsString(), "previous") << description;
                EXPECT_EQ (written.getParentDirectory(), folder.getFile()) << description;
                EXPECT_NE (written, target) << description;
            }
            if (expectSuccess)
            {
                // Read from the task's own location, because a streamed result is not at the
                // target.
                juce::MemoryBlock bytes;
                written.loadFileAsData (bytes);
                EXPECT_EQ (bytes, body) << description;
                if (storage == Storage::streamed)
                {
                    // 0600 lets the owner read and write and gives nobody else access.
                    EXPECT_EQ (permissionsOf (written), 0600) << description;
                }
            }
            else
            {
                EXPECT_EQ (target.loadFileAsString(), "previous") << description << ": a failure leaves the old file";
                // The one file that remains is the old target.
                EXPECT_EQ (filesIn (folder.getFile()), 1) << description << ": a failure leaves no partial file";
            }
            // Both are removed so that the next case counts files in an empty folder.
            written.deleteFile();
            target.deleteFile();
        }
}

TEST (BoundedDownload, NoServerFinishesWithoutAnAnswer)
{
    int port = 0;
    {
        juce::StreamingSocket probe; // a port that was free a moment ago and now has no listener
        // Port 0 lets the system pick a free port. The socket closes at the end of this block,
        // before the download starts.
        ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
        port = probe.getBoundPort();
    }
    const TempFolder folder;
    Finished listener;
    juce::String whyNot;
    auto task = BoundedDownloadTask::start (juce::URL ("http://127.0.0.1:" + juce::String (port) + "/x"),
                                            folder.getFile().getChildFile ("x"), {}, 1000, &listener, whyNot);
    // That nobody listens is not known at the start, so there is a task and the failure comes
    // through the listener.
    ASSERT_NE (task, nullptr);
    ASSERT_TRUE (listener.done.wait (20000));
    EXPECT_FALSE (listener.success.load());
    EXPECT_FALSE (task->gotAnswer());
    EXPECT_EQ (task->getFailure(), "no answer from the server");
    EXPECT_EQ (filesIn (folder.getFile()), 0);
}

TEST (BoundedDownload, ATargetThatCannotBeWrittenStartsNoDownload)
{
    const TempFolder folder;
    // A plain file takes the folder's name, so nothing can be created beneath it. The download is
    // refused before it begins, which is why this test needs neither a server nor a listener.
    const auto blocker = folder.getFile().getChildFile ("Downloads");
    blocker.replaceWithText ("a file where the folder should be");
    juce::String whyNot;
    auto task = BoundedDownloadTask::start (juce::URL ("http://127.0.0.1:1/x"), blocker.getChildFile ("x.zip"), {}, 1000, nullptr, whyNot);
    EXPECT_EQ (task, nullptr);
    EXPECT_TRUE (whyNot.contains ("cannot be written")) << whyNot;
}

TEST (BoundedDownload, AWriteThatFailsIsReportedAndThePartialFileRemoved)
{
    // A file size limit makes the write fail part way, as a full disk would.
    LoopbackHttpServer server;
    // 300000 bytes stay under the 1048576 allowed below but exceed the file size limit of 100000,
    // so it is the write that fails and not the size check.
    server.serve ("/big.bin", LoopbackHttpServer::Response { 200, bytesOf (300000), false });
    const TempFolder folder;
    const auto target = folder.getFile().getChildFile ("big.bin");

    struct rlimit previous {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. When it is
    // ignored, the write returns an error instead.
    const auto previousHandler = ::signal (SIGXFSZ, SIG_IGN);
    // The copy keeps the hard limit and only the soft one is lowered, so the old value can be set
    // again without privileges.
    struct rlimit limited = previous;
    limited.rlim_cur = 100000;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);

    Finished listener;
    juce::String whyNot;
    auto task = BoundedDownloadTask::start (juce::URL (server.getBase() + "/big.bin"), target, {}, 1 << 20, &listener, whyNot);
    // Kept as a value and asserted later: an assertion failing here would leave the test with the
    // lowered limit and the ignored signal still in force for the whole process.
    const bool done = task != nullptr && listener.done.wait (20000);

    ::setrlimit (RLIMIT_FSIZE, &previous);
    ::signal (SIGXFSZ, previousHandler);

    ASSERT_TRUE (done) << whyNot;
    EXPECT_FALSE (listener.success.load());
    EXPECT_TRUE (task->getFailure().contains ("cannot be written")) << task->getFailure();
    EXPECT_EQ (filesIn (folder.getFile()), 0);
}
