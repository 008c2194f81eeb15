/*
 * Unpacks an archive into a new folder, whole or not at all. A first pass judges the names, types
 * and declared sizes of the entries without touching the disk; only then is the folder made and
 * each entry written in order. The second pass tests what only the disk or the data can show:
 * links on the way, names already taken, and real lengths that differ from the declared ones.
 * Errors travel up as text, where empty means success, and the top level removes the folder when
 * writing fails.
 */
#include "update/PackageUnpacker.h"

#include "update/NewFiles.h"

namespace tavo
{
namespace
{
    // The file type a Unix archiver stores in the top four bits of the external attributes.
    enum : juce::uint32
    {
        // An archiver that stores no Unix mode leaves these bits zero, so zero has to be accepted.
        unixTypeNone = 0,
        unixTypeDirectory = 0x4,
        unixTypeRegular = 0x8
    };

    // Both passes take the name from here, so the path that was checked is the path that is
    // written. With backslashes turned into slashes, "..\x" is caught by the test for "..".
    juce::String entryPath (const juce::ZipFile::ZipEntry& entry)
    {
        return entry.filename.replaceCharacter ('\\', '/');
    }

    bool isDirectoryEntry (const juce::String& path) { return path.endsWithChar ('/'); }

    // Returns the first objection, or empty. The specific name tests come before the general one,
    // to give a clearer reason.
    juce::String whyEntryRefused (const juce::ZipFile::ZipEntry& entry)
    {
        const auto path = entryPath (entry);
        const auto quoted = "entry [" + path + "] ";
        if (path.isEmpty())
            return "an entry has no name";
        if (path.startsWithChar ('/'))
            return quoted + "has an absolute name";
        if (path.startsWithChar ('~'))
            return quoted + "names a home folder";
        // Compares whole parts: "a/../b" is refused although it would end inside the folder, while
        // "a..b/c" passes.
        if (juce::StringArray::fromTokens (path, "/", "").contains (".."))
            return quoted + "leads out of the folder";
        // Whatever else JUCE would resolve to a place that is not inside the folder.
        if (const juce::File folder ("/unpacked"); ! folder.getChildFile (path).isAChildOf (folder))
            return quoted + "leads out of the folder";
        if (entry.isSymbolicLink)
            return quoted + "is a link";
        // A regular file of mode 0644 has attributes 0x81A40000, and shifting by 28 leaves 8. A
        // named pipe leaves 1 and is refused.
        if (const auto type = entry.externalFileAttributes >> 28;
            type != unixTypeNone && type != unixTypeDirectory && type != unixTypeRegular)
            return quoted + "is not a plain file or folder";
        if (entry.uncompressedSize < 0)
            return quoted + "declares a negative size";
        return {};
    }

    /** Whether any folder between the destination and the file's folder is a link. */
    bool passesThroughLink (const juce::File& destination, const juce::File& target)
    {
        // Climbs from the file's folder up to the destination, which is not tested itself: for
        // "a/b/c.txt" it looks at "a/b" and then "a". The second condition ends the climb if it
        // ever leaves the destination.
        for (auto folder = target.getParentDirectory(); folder != destination && folder.isAChildOf (destination);
             folder = folder.getParentDirectory())
            if (folder.isSymbolicLink())
                return true;
        return false;
    }

    // Writes one file entry and returns why it failed, or empty. A failure while copying deletes
    // the partial file.
    juce::String writeEntry (juce::ZipFile& zip, int index, const juce::File& target)
    {
        const auto& entry = *zip.getEntry (index);
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        if (in == nullptr)
            return "it cannot be read from the archive";

        // The folder is new: anything already there was written by an earlier entry.
        if (target.exists() || target.isSymbolicLink())
            return "an earlier entry has the same name";
        if (! target.getParentDirectory().createDirectory())
            return "its folder cannot be made";

        // Declared outside the block so that the stream is closed before the file is deleted.
        juce::String failure;
        {
            juce::FileOutputStream out (target);
            if (out.failedToOpen())
                return "it cannot be written";

            constexpr int bufferSize = 65536;
            juce::HeapBlock<char> buffer (bufferSize);
            juce::int64 written = 0;
            while (failure.isEmpty())
            {
                // Read one byte past the declared size, to catch an entry that is longer than it says.
                const auto wanted = (int) juce::jmin ((juce::int64) bufferSize, entry.uncompressedSize - written + 1);
                const int n = in->read (buffer.get(), wanted);
                // An error and the end of the data both stop the loop; missing bytes show up in
                // the length test below.
                if (n <= 0)
                    break;
                written += n;
                if (written > entry.uncompressedSize)
                    failure = "it is longer than the archive says";
                else if (! out.write (buffer.get(), (size_t) n))
                    failure = "it cannot be written (is the disk full?)";
            }
            // Buffered bytes may reach the disk only now, so the status is read after the flush.
            out.flush();
            if (failure.isEmpty() && out.getStatus().failed())
                failure = "it cannot be written (is the disk full?)";
            if (failure.isEmpty() && written != entry.uncompressedSize)
                failure = "it is shorter than the archive says";
        }

        if (failure.isNotEmpty())
            target.deleteFile();
        return failure;
    }
} // namespace

juce::String checkPackageEntries (const juce::ZipFile& zip, juce::int64 maxUnpackedBytes)
{
    if (zip.getNumEntries() == 0)
        return "the archive has no entries";

    juce::int64 total = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& entry = *zip.getEntry (i);
        if (const auto why = whyEntryRefused (entry); why.isNotEmpty())
            return why;
        if (i == 0 && isDirectoryEntry (entryPath (entry)))
            return "the first entry is a folder, not an installer";
        // Subtracting keeps the sum from overflowing whatever size an entry declares. With 1000
        // bytes allowed and 900 counted, an entry of 99 passes and one of 100 is refused, so the
        // total stays below the limit.
        if (entry.uncompressedSize >= maxUnpackedBytes - total)
            return "it unpacks to " + juce::String (maxUnpackedBytes >> 20) + " MiB or more";
        total += entry.uncompressedSize;
    }
    return {};
}

namespace
{
    /** Writes every entry into the folder in order; the first failure, or empty. */
    juce::String writeEntries (juce::ZipFile& zip, const juce::File& destination)
    {
        // Order matters: when two files share a name, the later one fails. A folder that already
        // exists is accepted, since createDirectory succeeds on it.
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto path = entryPath (*zip.getEntry (i));
            const auto target = destination.getChildFile (path);

            juce::String failure;
            // Repeats the containment test against the real destination and looks for links on
            // disk just before each write.
            if (! target.isAChildOf (destination) || passesThroughLink (destination, target))
                failure = "it leads out of the folder";
            else if (isDirectoryEntry (path))
                failure = target.createDirectory() ? juce::String() : juce::String ("its folder cannot be made");
            else
                failure = writeEntry (zip, i, target);

            if (failure.isNotEmpty())
                return "entry [" + path + "]: " + failure;
        }
        return {};
    }
} // namespace

UnpackResult unpackPackage (juce::ZipFile& zip, const juce::File& parent, const juce::String& prefix)
{
    UnpackResult result;
    // On this failure and the next one the folder in the result stays an empty File, and there is
    // nothing to remove.
    if (result.error = checkPackageEntries (zip); result.error.isNotEmpty())
        return result;

    result.folder = makePrivateFolder (parent, prefix);
    if (result.folder == juce::File())
    {
        result.error = "no new folder can be made in [" + parent.getFullPathName() + "]";
        return result;
    }

    // Taken from entry 0, which checkPackageEntries has found to exist and not to be a folder.
    result.installer = result.folder.getChildFile (entryPath (*zip.getEntry (0)));
    result.error = writeEntries (zip, result.folder);
    // The folder was made by this call, so deleting it recursively removes nothing that was there
    // before. The result still names it after a failure, so callers must look at the error first.
    if (result.error.isNotEmpty())
        result.folder.deleteRecursively();
    return result;
}
} // namespace tavo
