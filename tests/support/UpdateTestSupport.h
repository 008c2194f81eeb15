#pragma once

#include "update/PackageSignature.h"
#include "update/UpdateEnvironment.h"

#include <gtest/gtest.h>

#include <deque>
#include <sys/stat.h>

namespace juce
{
// Readable failure messages for the texts the tests compare.
inline void PrintTo (const String& s, std::ostream* os) { *os << '"' << s << '"'; }
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "{ " << a.joinIntoString (" | ") << " }"; }
} // namespace juce

namespace updatetest
{
/** A new empty folder, removed with its contents at the end. */
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File getFile() const { return folder; }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tavo-update-test", "");
    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};

/** How many files and folders are in a folder. */
inline int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}

/** A file's permission bits, or -1 when it cannot be read. */
inline int permissionsOf (const juce::File& file)
{
    struct stat st {};
    return ::stat (file.getFullPathName().toRawUTF8(), &st) == 0 ? (int) (st.st_mode & 07777) : -1;
}

/** One entry of a test archive. */
struct ZipEntry
{
    juce::String name;
    juce::String content;
};

/** A ZIP archive of the entries, in order (stored uncompressed, so tests can patch its bytes). */
inline juce::MemoryBlock makeZip (const std::vector<ZipEntry>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.content.toRawUTF8(), e.content.getNumBytesAsUTF8(), true),
                          0, e.name, juce::Time (2026, 0, 1, 12, 0));
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

/** Offsets of the central directory headers of an archive, in entry order. */
inline std::vector<size_t> centralHeaders (const juce::MemoryBlock& zip)
{
    std::vector<size_t> offsets;
    const auto* bytes = static_cast<const juce::uint8*> (zip.getData());
    for (size_t i = 0; i + 4 <= zip.getSize(); ++i)
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2)
            offsets.push_back (i);
    return offsets;
}

inline void patch32 (juce::MemoryBlock& zip, size_t offset, juce::uint32 value)
{
    ASSERT_LE (offset + 4, zip.getSize());
    for (int i = 0; i < 4; ++i)
        zip[offset + (size_t) i] = (char) ((value >> (8 * i)) & 0xFF);
}

/** Marks entry `index` as a Unix symbolic link in the central directory. */
inline void markAsLink (juce::MemoryBlock& zip, size_t index)
{
    const auto at = centralHeaders (zip).at (index);
    zip[at + 5] = 3; // made by Unix
    patch32 (zip, at + 38, 0xA1FF0000u);
}

/** Makes entry `index` claim an uncompressed size. */
inline void claimSize (juce::MemoryBlock& zip, size_t index, juce::uint32 size)
{
    patch32 (zip, centralHeaders (zip).at (index) + 24, size);
}

struct KeyPair
{
    KeyPair() { tavo::makePackageKeyPair (publicKey, secretKey); }
    tavo::PackagePublicKey publicKey;
    tavo::PackageSecretKey secretKey;
};

/** Signs package bytes as the given entry and version. */
inline juce::String signBytes (const juce::MemoryBlock& bytes, const tavo::PackageClaim& claim, const tavo::PackageSecretKey& key)
{
    juce::TemporaryFile temp;
    temp.getFile().replaceWithData (bytes.getData(), bytes.getSize());
    return tavo::signPackage (temp.getFile(), claim, key);
}

/** Answers the update boxes from a queue (Cancel when empty) and records them. */
class FakeDialogs : public tavo::UpdateDialogs
{
public:
    struct Box
    {
        juce::String title, text;
        bool question;
    };

    void showInformation (const juce::String& title, const juce::String& text) override
    {
        boxes.push_back ({ title, text, false });
    }

    Choice askToDownload (const juce::String& title, const juce::String& text) override
    {
        boxes.push_back ({ title, text, true });
        if (answers.empty())
            return Choice::cancel;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }

    juce::StringArray titles() const
    {
        juce::StringArray t;
        for (auto& b : boxes)
            t.add (b.title);
        return t;
    }

    std::vector<Box> boxes;
    std::deque<Choice> answers;
};

class FakeHost : public tavo::UpdateHost
{
public:
    bool& ignoreAppUpdate() override { return ignoreApp; }
    bool& ignoreDrvUpdate() override { return ignoreDrv; }
    bool& updateCheckRequested() override { return requested; }
    std::vector<tavo::DeviceSerials> activeDeviceSerials() override { return active; }
    std::vector<tavo::DeviceSerials> rememberedSerials() override { return remembered; }
    std::optional<juce::uint32> installedDriverVersion() override { return driver; }
    void requestQuit() override { ++quitRequests; }

    bool ignoreApp = false, ignoreDrv = false, requested = false;
    std::vector<tavo::DeviceSerials> active, remembered;
    std::optional<juce::uint32> driver;
    int quitRequests = 0;
};
} // namespace updatetest
