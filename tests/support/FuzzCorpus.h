#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>

/** Replays every file of a fuzzer's seed corpus through its harness; a file whose run breaks an
    invariant fails the test with its name. */
inline void replayFuzzCorpus (const char* folderPath, bool (*run) (const uint8_t*, size_t))
{
    const juce::File folder (folderPath);
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_GT (files.size(), 0) << folder.getFullPathName();

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_TRUE (run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize())) << file.getFileName();
    }
}
