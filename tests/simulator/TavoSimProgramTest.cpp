// tavo-sim as a program: it serves, prints its events, records the wire and stops on SIGTERM.
#include "SimTestSupport.h"
#include "support/ChildProcess.h"

namespace
{
TEST (TavoSimProgram, ServesRecordsAndStopsOnSigterm)
{
    // The temporary files are deleted when these objects go, so both are read before the test
    // ends.
    juce::TemporaryFile output, record;
    const auto outPath = output.getFile().getFullPathName().toStdString();
    const auto recordPath = record.getFile().getFullPathName().toStdString();
    std::vector<std::string> args { TAVO_SIM_PROGRAM, "--dante", "127.0.0.4", "--record", recordPath, "--verbose" };

    juce::DatagramSocket host (false);
    ASSERT_TRUE (host.bindToPort (5646, "127.0.0.1"));

    const pid_t pid = childprocess::start (args, outPath);
    ASSERT_NE (pid, 0);

    // Ask until the program is up (bounded): the answer proves it serves.
    const auto read = tavo::sim::encodeShort (13, 1, 30, false);
    simtest::Capture received;
    // Datagrams sent before the program has bound its port are lost, so the read is repeated, up
    // to 100 times with at most 50 ms of waiting each.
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
    // The result is only stored here: asserting now would return early and leave the child process
    // running.
    const bool served = ! received.answers().empty();

    ::kill (pid, SIGTERM);
    // Exit code 0 means the program handled the signal and ended by itself.
    EXPECT_EQ (childprocess::waitForExit (pid, 5000), 0);
    ASSERT_TRUE (served);

    // The output is read after the exit, when nothing more can be added to it.
    const auto printed = output.getFile().loadFileAsString();
    EXPECT_TRUE (printed.contains ("tavo-sim: Dante: listening on 127.0.0.4:5645")) << printed;
    EXPECT_TRUE (printed.contains ("tavo-sim: Dante: host 127.0.0.1, answering to port 5646")) << printed;
    EXPECT_TRUE (printed.contains ("host: read 1..31")) << printed;
    EXPECT_TRUE (printed.contains ("tavo-sim: stopping")) << printed;
    // A record line holds the message's bytes in hex, a tab and the summary.
    EXPECT_TRUE (record.getFile().loadFileAsString().startsWith ("F0 00 01 54 68 04 3C F7\tread 1..31\n"));
}
} // namespace
