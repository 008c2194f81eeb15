/*
 * Replaces a file by writing a complete temporary file in the same folder and renaming it over the
 * target. The pointer-and-size writeFileWhole does the work and the other two forward to it. It
 * resolves a symbolic link, makes the folder, writes, sets permissions, syncs and closes, and only
 * then renames, so a failure before the rename leaves the old file as it was. The helpers report
 * failure through errno, which has to be read or saved before another system call can change it.
 */
#include "files/WholeFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo
{
namespace
{
juce::String describeErrno (int error)
{
    switch (error)
    {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "there is no space left on the disk";
        case EROFS:
            return "the folder is read-only";
        case EACCES:
        case EPERM:
            return "permission to write there is denied";
        default:
            return std::strerror (error);
    }
}

juce::Result failure (const juce::File& file, const juce::String& step, int error)
{
    return juce::Result::fail ("[" + file.getFullPathName() + "] could not be " + step + ": " + describeErrno (error));
}

/** The file a path names, following a symbolic link to a file that exists. */
juce::File resolvedTarget (const juce::File& file)
{
    if (! file.isSymbolicLink())
        return file;

    // Resolves the whole chain of links, because a rename onto the link's own path would replace
    // the link and not the file it names.
    char resolved[PATH_MAX];
    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File (juce::String::fromUTF8 (resolved));

    return file;
}

/** Creates a new, empty temporary file beside the target; -1 with errno set on failure. */
int createTemporary (const juce::File& target, juce::String& path, mode_t mode)
{
    auto& random = juce::Random::getSystemRandom();

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = target.getSiblingFile ("." + target.getFileName() + ".tmp-"
                                      + juce::String::toHexString (random.nextInt64()))
                   .getFullPathName();

        // Less the umask: 0666 is the mode any new file of the user gets.
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        // O_EXCL makes the open fail when the name is taken. Only that is worth another random
        // name; other errors go straight to the caller.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }

    errno = EEXIST;
    return -1;
}

bool writeAll (int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const auto n = ::write (fd, bytes, size);
        // A signal arrived before anything was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A write of nothing sets no errno and would keep this loop running for ever, so it is
        // reported as a full disk.
        if (n == 0)
        {
            errno = ENOSPC;
            return false;
        }
        // A write may take only part of the bytes; the next round continues after them.
        bytes += n;
        size -= (size_t) n;
    }
    return true;
}

void syncFolder (const juce::File& folder)
{
    // Makes the rename itself durable. Some file systems cannot sync a folder; the file is in
    // place by now either way, so this is done where it can be and not counted as a failure.
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace

juce::Result writeFileWhole (const juce::File& file, const void* data, size_t size, FileAccess access)
{
    const auto target = resolvedTarget (file);
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
    {
        const auto made = folder.createDirectory();
        if (made.failed())
            return juce::Result::fail ("[" + file.getFullPathName() + "] could not be written: the folder could not be made ("
                                       + made.getErrorMessage() + ")");
    }

    struct stat existing {};
    const bool exists = ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0;
    if (exists && ! S_ISREG (existing.st_mode))
        return juce::Result::fail ("[" + file.getFullPathName() + "] could not be written: it is not a regular file");

    juce::String temporaryPath;
    const bool ownerOnly = access == FileAccess::ownerOnly;
    const int fd = createTemporary (target, temporaryPath, ownerOnly ? 0600 : 0666);
    if (fd < 0)
        return failure (file, "written", errno);

    bool ok = writeAll (fd, static_cast<const char*> (data), size);
    // Done after the writing, since a write can clear the set-user-ID and set-group-ID bits. The
    // umask does not apply to fchmod: an existing 0644 stays 0644, or becomes 0600 with ownerOnly.
    if (ok && exists)
        ok = ::fchmod (fd, existing.st_mode & (ownerOnly ? 07700 : 07777)) == 0;
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (ok)
        ok = ::fsync (fd) == 0;

    // Saved at once because close may overwrite errno. The close itself is checked too, as some
    // file systems report a failed write only there.
    const int writeError = errno;
    const bool closed = ::close (fd) == 0;
    const int closeError = errno;

    if (! ok || ! closed)
    {
        ::unlink (temporaryPath.toRawUTF8());
        return failure (file, "written", ok ? closeError : writeError);
    }

    // The temporary file shares the target's folder, so the rename can swap it in as one step
    // without copying.
    if (::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const int renameError = errno;
        ::unlink (temporaryPath.toRawUTF8());
        return failure (file, "replaced", renameError);
    }

    syncFolder (folder);
    return juce::Result::ok();
}

juce::Result writeFileWhole (const juce::File& file, const juce::String& text)
{
    return writeFileWhole (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::Result writeFileWhole (const juce::File& file, const juce::MemoryBlock& data)
{
    return writeFileWhole (file, data.getData(), data.getSize());
}
} // namespace tavo
