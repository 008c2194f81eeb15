// tavo-sim as a program: it serves, prints its events, records the wire and stops on SIGTERM.
#include "SimTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
/** Waits (bounded) for the child to end; kills it when it does not. */
int waitForExit (pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        juce::Thread::sleep (10);
    }
    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    return -1;
}

TEST (TavoSimProgram, ServesRecordsAndStopsOnSigterm)
{
    juce::TemporaryFile output, record;
    const auto outPath = output.getFile().getFullPathName().toStdString();
    const auto recordPath = record.getFile().getFullPathName().toStdString();
    std::vector<std::string> args { TAVO_SIM_PROGRAM, "--dante", "127.0.0.4", "--record", recordPath, "--verbose" };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    juce::DatagramSocket host (false);
    ASSERT_TRUE (host.bindToPort (5646, "127.0.0.1"));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, TAVO_SIM_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy (&actions);

    // Ask until the program is up (bounded): the answer proves it serves.
    const auto read = tavo::sim::encodeShort (13, 1, 30, false);
    simtest::Capture received;
    for (int attempt = 0; attempt < 100 && received.answers().empty(); ++attempt)
    {
        host.write ("127.0.0.4", 5645, read.data(), (int) read.size());
        uint8_t buffer[4096];
        if (host.waitUntilReady (true, 50) == 1)
        {
            const int n = host.read (buffer, (int) sizeof (buffer), false);
            if (n > 0)
                received.raw.insert (received.raw.end(), buffer, buffer + n);
        }
    }
    const bool served = ! received.answers().empty();

    ::kill (pid, SIGTERM);
    EXPECT_EQ (waitForExit (pid, 5000), 0);
    ASSERT_TRUE (served);

    const auto printed = output.getFile().loadFileAsString();
    EXPECT_TRUE (printed.contains ("tavo-sim: Dante: listening on 127.0.0.4:5645")) << printed;
    EXPECT_TRUE (printed.contains ("tavo-sim: Dante: host 127.0.0.1, answering to port 5646")) << printed;
    EXPECT_TRUE (printed.contains ("host: read 1..31")) << printed;
    EXPECT_TRUE (printed.contains ("tavo-sim: stopping")) << printed;
    EXPECT_TRUE (record.getFile().loadFileAsString().startsWith ("F0 00 01 54 68 04 3C F7\tread 1..31\n"));
}
} // namespace
