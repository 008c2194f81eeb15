#include "support/UpdateTestSupport.h"
#include "update/PackageUnpacker.h"

using namespace tavo;
using namespace updatetest;

namespace
{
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
        EXPECT_EQ (check.reason.isEmpty(), c.valid) << c.description;
    }
}

TEST (PackageSignature, FieldsThatWouldMakeTheMessageAmbiguousAreNotSigned)
{
    const KeyPair keys;
    const auto package = makeZip ({ { "setup.sh", "x" } });
    EXPECT_TRUE (signBytes (package, { "TavoRemote\n1.0.27", "1" }, keys.secretKey).isEmpty());
    EXPECT_TRUE (signBytes (package, { "TavoRemote", "" }, keys.secretKey).isEmpty());
}

TEST (PackageSignature, KeysReadBackFromBase64)
{
    const KeyPair keys;
    PackagePublicKey key {};
    ASSERT_TRUE (parsePublicKey (toBase64 (keys.publicKey.data(), keys.publicKey.size()), key));
    EXPECT_EQ (key, keys.publicKey);
    EXPECT_FALSE (parsePublicKey (toBase64 (keys.publicKey.data(), 31), key));
    EXPECT_FALSE (parsePublicKey ("not base64 at all!", key));
}

TEST (PackageUnpacker, RefusesArchivesThatCouldEscapeOrExplode)
{
    auto link = makeZip ({ { "setup.sh", "x" }, { "lib", "/etc" } });
    markAsLink (link, 1);
    auto huge = makeZip ({ { "setup.sh", "x" }, { "a.bin", "y" }, { "b.bin", "z" } });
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
        { "symbolic link", link, "is a link" },
        { "first entry a folder", makeZip ({ { "data/", "" }, { "data/setup.sh", "x" } }), "first entry is a folder" },
        { "declared sizes of 1 GiB or more", huge, "1024 MiB or more" },
    };
    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.zip, false);
        juce::ZipFile zip (in);
        const auto refusal = checkPackageEntries (zip);
        if (juce::String (c.refusal).isEmpty())
            EXPECT_TRUE (refusal.isEmpty()) << c.description << ": " << refusal;
        else
            EXPECT_TRUE (refusal.contains (c.refusal)) << c.description << ": " << refusal;
    }
}

TEST (PackageUnpacker, WritesEntriesInOrderAndNamesTheInstaller)
{
    const TempFolder folder;
    const auto destination = folder.getFile();
    destination.getChildFile ("setup.sh").replaceWithText ("old installer");

    const auto bytes = makeZip ({ { "setup.sh", "#!/bin/sh\n" }, { "data/a.txt", "alpha" } });
    juce::MemoryInputStream in (bytes, false);
    juce::ZipFile zip (in);
    ASSERT_TRUE (checkPackageEntries (zip).isEmpty());

    const auto result = unpackPackage (zip, destination);
    EXPECT_TRUE (result.error.isEmpty()) << result.error;
    EXPECT_TRUE (result.installerUnpacked);
    EXPECT_EQ (result.installer, destination.getChildFile ("setup.sh"));
    EXPECT_EQ (result.installer.loadFileAsString(), "#!/bin/sh\n");
    EXPECT_EQ (destination.getChildFile ("data/a.txt").loadFileAsString(), "alpha");
}

TEST (PackageUnpacker, NeverWritesThroughALinkInTheFolder)
{
    const TempFolder folder, outside;
    const auto destination = folder.getFile();
    ASSERT_TRUE (outside.getFile().createSymbolicLink (destination.getChildFile ("data"), true));

    const auto bytes = makeZip ({ { "setup.sh", "x" }, { "data/evil.sh", "x" } });
    juce::MemoryInputStream in (bytes, false);
    juce::ZipFile zip (in);
    const auto result = unpackPackage (zip, destination);

    EXPECT_TRUE (result.error.contains ("leads out of the folder")) << result.error;
    EXPECT_TRUE (result.installerUnpacked);
    EXPECT_FALSE (outside.getFile().getChildFile ("evil.sh").exists());
}

TEST (PackageUnpacker, AnEntryLongerThanItDeclaresIsRemoved)
{
    const TempFolder folder;
    const auto destination = folder.getFile();

    auto bytes = makeZip ({ { "setup.sh", "#!/bin/sh\necho a long installer\n" } });
    claimSize (bytes, 0, 4);
    juce::MemoryInputStream in (bytes, false);
    juce::ZipFile zip (in);
    const auto result = unpackPackage (zip, destination);

    EXPECT_TRUE (result.error.contains ("longer than the archive says")) << result.error;
    EXPECT_FALSE (result.installerUnpacked);
    EXPECT_FALSE (destination.getChildFile ("setup.sh").exists());
}
