#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

/** A test that works in a private folder of its own, removed afterwards. */
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    /** The names of the files and folders in it, sorted. */
    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names;
    }

    const juce::File folder = juce::File::createTempFile ("folder");
};
