#include "ReceivePathHarness.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// The receive-path fuzzer's seed corpus of malformed streams, replayed on every test run.
TEST (ReceivePathCorpus, EveryMalformedStreamKeepsTheEngineConsistent)
{
    const juce::File folder (TAVO_FUZZ_CORPUS);
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_GT (files.size(), 0) << folder.getFullPathName();

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_TRUE (tavo::fuzzing::runReceivePath (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize()))
            << file.getFileName();
    }
}
