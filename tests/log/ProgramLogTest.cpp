/*
 * Checks that log lines keep their shape when several threads write while the log is swapped. Four
 * writers call logLine as the main thread replaces and closes the log with setProgramLog; once
 * they have joined, the files are read back line by line.
 */
#include "log/ProgramLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST (ProgramLog, LinesFromSeveralThreadsStayWholeWhileTheLogIsReplacedAndClosed)
{
    constexpr int numWriters = 4, linesPerWriter = 2000;
    // A TemporaryFile deletes its file when it is destroyed, so they are kept here until they have
    // been read.
    std::vector<std::unique_ptr<juce::TemporaryFile>> files;
    std::atomic<int> writersDone { 0 };

    const auto openNewLog = [&files] (int round)
    {
        files.push_back (std::make_unique<juce::TemporaryFile> (".log"));
        setProgramLog (std::make_unique<juce::FileLogger> (files.back()->getFile(), "round " + juce::String (round)));
    };
    openNewLog (0);

    std::vector<std::thread> writers;
    for (int w = 0; w < numWriters; ++w)
        writers.emplace_back ([w, &writersDone]
                              {
                                  for (int n = 0; n < linesPerWriter; ++n)
                                      logLine ("writer " + juce::String (w) + " line " + juce::String (n) + " end");
                                  ++writersDone;
                              });

    // Open a fresh log, then close it, over and over while the writers run.
    for (int round = 1; round < 10000 && writersDone < numWriters; ++round)
    {
        if (round % 2 == 0)
            openNewLog (round);
        else
            setProgramLog (nullptr);
    }

    for (auto& t : writers)
        t.join();
    // The loop can stop with a log still open; closing it gives the next call no log to write to.
    setProgramLog (nullptr);
    logLine ("dropped: no log is open");

    int wholeLines = 0;
    for (auto& file : files)
    {
        juce::StringArray lines;
        lines.addLines (file->getFile().loadFileAsString());
        for (auto& line : lines)
        {
            if (! line.startsWith ("writer"))
                continue;
            const auto fields = juce::StringArray::fromTokens (line, " ", {});
            ASSERT_EQ (fields.size(), 5) << line;
            EXPECT_EQ (fields[2], "line") << line;
            EXPECT_EQ (fields[4], "end") << line;
            ++wholeLines;
        }
        EXPECT_FALSE (file->getFile().loadFileAsString().contains ("dropped"));
    }
    // Only an upper bound, because lines logged while no log is open are lost.
    EXPECT_LE (wholeLines, numWriters * linesPerWriter);
}
