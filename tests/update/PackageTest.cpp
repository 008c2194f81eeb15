/*
 * Checks package signatures and the unpacking of ZIP archives, with archives built in memory. The
 * signature tests sign bytes together with an entry name and a version, then change one input at a
 * time and expect a refusal with a reason. The archive tests first ask for the refusal text alone,
 * then unpack into a temporary folder and look at what is on disk. Bad archives are ordinary ones
 * patched by entry index, counted from 0, so the order of entries in a makeZip call matters.
 */
#include "support/UpdateTestSupport.h"
#include "update/PackageUnpacker.h"

using namespace tavo;
using namespace updatetest;

namespace
{
// The caller keeps the TemporaryFile alive: its destructor deletes the file, and the returned File
// is only a path to it.
juce::File writeTemp (const juce::TemporaryFile& temp, const juce::MemoryBlock& bytes)
{
    temp.getFile().replaceWithData (bytes.getData(), bytes.getSize());
    return temp.getFile();
}
} // namespace

TEST (PackageSignature, BindsBytesEntryAndVersion)
{
    const KeyPair keys, otherKeys;
    const PackageClaim claim { "TavoRemote", "1.0.27" };
    const auto package = makeZip ({ { "setup.sh", "#!/bin/sh\n" } });
    const auto signature = signBytes (package, claim, keys.secretKey);
    ASSERT_TRUE (signature.isNotEmpty());

    // Flips the lowest bit of one byte, so the package keeps its length and only its content can
    // give the change away.
    auto altered = package;
    altered[10] = (char) (altered[10] ^ 1);

    const struct
    {
        const char* description;
        juce::MemoryBlock bytes;
        PackageClaim claim;
        juce::String signature;
        const PackagePublicKey& key;
        bool valid;
    } cases[] = {
        { "as signed", package, claim, signature, keys.publicKey, true },
        { "one byte changed", altered, claim, signature, keys.publicKey, false },
        { "offered as another entry", package, { "V3Setup", "1.0.27" }, signature, keys.publicKey, false },
        { "offered as another version", package, { "TavoRemote", "1.0.28" }, signature, keys.publicKey, false },
        { "checked with another key", package, claim, signature, otherKeys.publicKey, false },
        { "signed by another key", package, claim, signBytes (package, claim, otherKeys.secretKey), keys.publicKey, false },
        { "no signature", package, claim, "", keys.publicKey, false },
        { "signature of the wrong size", package, claim, toBase64 ("abc", 3), keys.publicKey, false },
    };
    for (const auto& c : cases)
    {
        juce::TemporaryFile temp;
        const auto check = verifyPackage (writeTemp (temp, c.bytes), c.claim, c.signature, c.key);
        EXPECT_EQ (check.valid, c.valid) << c.description << ": " << check.reason;
        // The reason is filled exactly when the check fails; a valid package with a reason, or a
        // refusal without one, is an error.
        EXPECT_EQ (check.reason.isEmpty(), c.valid) << c.description;
    }
}

TEST (PackageSignature, FieldsThatWouldMakeTheMessageAmbiguousAreNotSigned)
{
    const KeyPair keys;
    const auto package = makeZip ({ { "setup.sh", "x" } });
    // A line break inside the name and an empty version are both refused, which signBytes reports
    // by returning an empty signature.
    EXPECT_TRUE (signBytes (package, { "TavoRemote\n1.0.27", "1" }, keys.secretKey).isEmpty());
    EXPECT_TRUE (signBytes (package, { "TavoRemote", "" }, keys.secretKey).isEmpty());
}

TEST (PackageSignature, KeysReadBackFromBase64)
{
    const KeyPair keys;
    PackagePublicKey key {};
    ASSERT_TRUE (parsePublicKey (toBase64 (keys.publicKey.data(), keys.publicKey.size()), key));
    EXPECT_EQ (key, keys.publicKey);
    // These 31 bytes are correct Base64, so only a check of the decoded length can refuse them.
    // The key was compared before this, because the same variable is passed to the calls that
    // fail.
    EXPECT_FALSE (parsePublicKey (toBase64 (keys.publicKey.data(), 31), key));
    EXPECT_FALSE (parsePublicKey ("not base64 at all!", key));
}

TEST (PackageUnpacker, RefusesArchivesThatCouldEscapeOrExplode)
{
    auto link = makeZip ({ { "setup.sh", "x" }, { "lib", "/etc" } });
    // Entry 1 is lib, whose content, /etc, becomes the target once the entry counts as a link.
    markAsLink (link, 1);
    auto huge = makeZip ({ { "setup.sh", "x" }, { "a.bin", "y" }, { "b.bin", "z" } });
    // 600 MiB and 500 MiB are each below the 1024 MiB limit but make 1100 MiB together, so the
    // sizes have to be added up. The real contents are one byte each.
    claimSize (huge, 1, 600u << 20);
    claimSize (huge, 2, 500u << 20);

    const struct
    {
        const char* description;
        juce::MemoryBlock zip;
        const char* refusal; // empty: accepted
    } cases[] = {
        { "plain files and a folder", makeZip ({ { "setup.sh", "x" }, { "data/", "" }, { "data/a.txt", "a" } }), "" },
        { "no entries", makeZip ({}), "no entries" },
        { "parent folder entry", makeZip ({ { "setup.sh", "x" }, { "../evil.sh", "x" } }), "leads out of the folder" },
        { "parent folder inside a path", makeZip ({ { "setup.sh", "x" }, { "data/../../evil.sh", "x" } }), "leads out of the folder" },
        { "backslash parent folder", makeZip ({ { "setup.sh", "x" }, { "..\\evil.sh", "x" } }), "leads out of the folder" },
        { "absolute name", makeZip ({ { "setup.sh", "x" }, { "/tmp/evil.sh", "x" } }), "absolute name" },
        { "the home folder", makeZip ({ { "setup.sh", "x" }, { "~/evil.sh", "x" } }), "entry [~/evil.sh] names a home folder" },
        { "another user's home folder", makeZip ({ { "setup.sh", "x" }, { "~root/evil.sh", "x" } }), "names a home folder" },
        { "the installer in the home folder", makeZip ({ { "~/setup.sh", "x" } }), "names a home folder" },
        { "symbolic link", link, "is a link" },
        { "first entry a folder", makeZip ({ { "data/", "" }, { "data/setup.sh", "x" } }), "first entry is a folder" },
        { "declared sizes of 1 GiB or more", huge, "1024 MiB or more" },
    };
    for (const auto& c : cases)
    {
        // With false the stream reads the bytes of c.zip in place, and the ZipFile reads from the
        // stream without owning it, so each must outlive the next.
        juce::MemoryInputStream in (c.zip, false);
        juce::ZipFile zip (in);
        const auto refusal = checkPackageEntries (zip);
        // Every string contains the empty one, so an accepted archive needs its own branch;
        // contains would pass whatever the refusal said.
        if (juce::String (c.refusal).isEmpty())
            EXPECT_TRUE (refusal.isEmpty()) << c.description << ": " << refusal;
        else
            EXPECT_TRUE (refusal.contains (c.refusal)) << c.description << ": " << refusal;
    }
}

TEST (PackageUnpacker, WritesEveryEntryIntoANewPrivateFolder)
{
    const TempFolder folder;
    const auto parent = folder.getFile();
    // Has the same name as the package's first entry, so unpacking straight into the parent would
    // overwrite it.
    parent.getChildFile ("setup.sh").replaceWithText ("the user's own file");

    // The folder entry comes after a file inside it, so data already exists when its own entry is
    // reached, and that must not count as an error.
    const auto bytes = makeZip ({ { "setup.sh", "#!/bin/sh\n" }, { "data/a.txt", "alpha" }, { "data/", "" } });
    juce::MemoryInputStream in (bytes, false);
    juce::ZipFile zip (in);
    const auto result = unpackPackage (zip, parent, "pkg");

    EXPECT_TRUE (result.error.isEmpty()) << result.error;
    EXPECT_EQ (result.folder.getParentDirectory(), parent);
    EXPECT_TRUE (result.folder.getFileName().startsWith ("pkg-")) << result.folder.getFullPathName();
    EXPECT_EQ (permissionsOf (result.folder), 0700);
    EXPECT_EQ (result.installer, result.folder.getChildFile ("setup.sh"));
    EXPECT_EQ (result.installer.loadFileAsString(), "#!/bin/sh\n");
    EXPECT_EQ (result.folder.getChildFile ("data/a.txt").loadFileAsString(), "alpha");
    EXPECT_EQ (parent.getChildFile ("setup.sh").loadFileAsString(), "the user's own file");
}

TEST (PackageUnpacker, AnyFailureLeavesNothingBehind)
{
    auto longFirst = makeZip ({ { "setup.sh", "#!/bin/sh\necho a long installer\n" } });
    claimSize (longFirst, 0, 4);
    auto longLater = makeZip ({ { "setup.sh", "#!/bin/sh\n" }, { "data/a.txt", "alpha" }, { "data/b.txt", "a longer entry" } });
    // Entry 2 is data/b.txt, 14 bytes declared as 3. Two good entries come before it, so the
    // clean-up has to remove finished files and not just the one that failed.
    claimSize (longLater, 2, 3);

    const struct
    {
        const char* description;
        juce::MemoryBlock zip;
        const char* error;
    } cases[] = {
        { "the installer longer than it declares", longFirst, "entry [setup.sh]: it is longer than the archive says" },
        { "a later entry longer than it declares", longLater, "entry [data/b.txt]: it is longer than the archive says" },
        { "two entries of one name", makeZip ({ { "setup.sh", "x" }, { "setup.sh", "y" } }), "an earlier entry has the same name" },
        { "a folder where a file was written", makeZip ({ { "setup.sh", "x" }, { "setup.sh/a", "y" } }), "entry [setup.sh/a]: its folder cannot be made" },
        { "a refused entry: nothing is written", makeZip ({ { "setup.sh", "x" }, { "~/evil.sh", "y" } }), "names a home folder" },
    };
    for (const auto& c : cases)
    {
        const TempFolder folder;
        folder.getFile().getChildFile ("kept.txt").replaceWithText ("kept");
        juce::MemoryInputStream in (c.zip, false);
        juce::ZipFile zip (in);
        const auto result = unpackPackage (zip, folder.getFile(), "pkg");

        EXPECT_TRUE (result.error.contains (c.error)) << c.description << ": " << result.error;
        EXPECT_FALSE (result.folder.exists()) << c.description;
        // kept.txt is the one item that may remain; a leftover pkg- folder would raise the count
        // to 2.
        EXPECT_EQ (filesIn (folder.getFile()), 1) << c.description;
        EXPECT_EQ (folder.getFile().getChildFile ("kept.txt").loadFileAsString(), "kept") << c.description;
    }
}
