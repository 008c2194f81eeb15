/*
 * Checks that a write either replaces a file as a whole or leaves it as it was. The tests write
 * with writeFileWhole and then look at the disk: the text, the permission bits and the names in
 * the folder, where a forgotten temporary file would show up. The two tests of failing disks do
 * the write inside forkedchild::run and get a number back, which tells the expected refusal from a
 * false success or a wrong message.
 */
#include "files/WholeFileWriter.h"

#include "support/ForkedChild.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
class WriteFolder : public TempFolderTest
{
protected:
    // Returns the permission bits alone. st starts zeroed, so a failed stat gives 0, which cannot
    // pass for the 0640 expected below.
    static int modeOf (const juce::File& f)
    {
        struct stat st {};
        ::stat (f.getFullPathName().toRawUTF8(), &st);
        return (int) (st.st_mode & 0777);
    }

    // folder belongs to the base class, which is constructed before these members, so it can be
    // used here.
    const juce::File file = folder.getChildFile ("scene.trs");
    const juce::String oldText = "<Scene Version=\"old\"/>";
};
} // namespace

TEST_F (WriteFolder, ReplacesTheFileWholeKeepingItsModeAndLeavesNothingBeside)
{
    EXPECT_TRUE (tavo::writeFileWhole (file, oldText).wasOk());
    EXPECT_EQ (file.loadFileAsString(), oldText);

    // A new file gets 0644 under the common umask of 022, so 0640 shows whether the mode was
    // carried over to the replacement.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0640), 0);
    const juce::String newText = juce::String::repeatedString ("new text ", 100000);
    EXPECT_TRUE (tavo::writeFileWhole (file, newText).wasOk());
    EXPECT_EQ (file.loadFileAsString(), newText);
    EXPECT_EQ (modeOf (file), 0640);

    EXPECT_TRUE (tavo::writeFileWhole (file, nullptr, 0).wasOk()) << "nothing to write still leaves a file";
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0);

    EXPECT_EQ (fileNames(), juce::StringArray ({ "scene.trs" }));
}

TEST_F (WriteFolder, MakesAMissingFolderAndReplacesTheFileALinkNamesNotTheLink)
{
    const auto deep = folder.getChildFile ("a/b/TavoRemote.xml");
    EXPECT_TRUE (tavo::writeFileWhole (deep, juce::String ("x")).wasOk());
    EXPECT_EQ (deep.loadFileAsString(), "x");

    const auto real = folder.getChildFile ("real.trs");
    real.replaceWithText (oldText);
    const auto link = folder.getChildFile ("link.trs");
    ASSERT_TRUE (real.createSymbolicLink (link, false));

    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // real.trs with its old text. The two checks that follow would each notice that.
    EXPECT_TRUE (tavo::writeFileWhole (link, juce::String ("through the link")).wasOk());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "through the link");
}

TEST_F (WriteFolder, RefusesToReplaceAFolder)
{
    const auto sub = folder.getChildFile ("scene.trs");
    ASSERT_TRUE (sub.createDirectory());
    const auto result = tavo::writeFileWhole (sub, juce::String ("x"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("not a regular file")) << result.getErrorMessage();
    EXPECT_TRUE (sub.isDirectory());
}

TEST_F (WriteFolder, AFullDiskLeavesTheOldFileAndNoTemporaryFile)
{
    ASSERT_TRUE (tavo::writeFileWhole (file, oldText).wasOk());

    // The new file would pass the size limit after 4096 bytes: the writes come up short, as on a
    // disk that fills up part way.
    const auto code = forkedchild::run ([this]
    {
        if (! forkedchild::limitFileSize (4096))
            return forkedchild::cannotSetUp;
        // 20,000 bytes against a limit of 4096, so the failure comes after part of the text has
        // been written, when a partial file could be left behind.
        const juce::String big = juce::String::repeatedString ("0123456789", 2000);
        const auto result = tavo::writeFileWhole (file, big);
        if (result.wasOk())
            return 1;
        return result.getErrorMessage().contains ("no space left on the disk") ? 0 : 2;
    });

    // Has to come before the check of code: a limit that could not be set says nothing about the
    // writer and must not count as a failure.
    if (code == forkedchild::cannotSetUp)
        GTEST_SKIP() << "no file-size limit can be set here";

    EXPECT_EQ (code, 0) << "0: refused and said why; 1: reported success; 2: another reason";
    EXPECT_EQ (file.loadFileAsString(), oldText);
    EXPECT_EQ (fileNames(), juce::StringArray ({ "scene.trs" }));
}

TEST_F (WriteFolder, AReadOnlyFolderLeavesTheOldFileAndSaysSo)
{
    // Written while the folder can still be changed, so that there is an old file to keep.
    ASSERT_TRUE (tavo::writeFileWhole (file, oldText).wasOk());

    const auto code = forkedchild::run ([this]
    {
        if (! forkedchild::makeFolderReadOnly (folder.getFullPathName().toStdString()))
            return forkedchild::cannotSetUp;
        const auto result = tavo::writeFileWhole (file, juce::String ("new"));
        if (result.wasOk())
            return 1;
        return result.getErrorMessage().contains ("read-only") ? 0 : 2;
    });

    if (code == forkedchild::cannotSetUp)
        GTEST_SKIP() << "no private read-only mount can be made here";

    EXPECT_EQ (code, 0) << "0: refused and said why; 1: reported success; 2: another reason";
    EXPECT_EQ (file.loadFileAsString(), oldText);
    EXPECT_EQ (fileNames(), juce::StringArray ({ "scene.trs" }));
}
