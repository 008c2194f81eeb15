/*
 * Creates files and folders under names that did not exist before, and moves finished files
 * without overwriting others. The kernel does each name check and creation in one step, so no
 * other process can take the name in between. A NewPrivateFile owns its descriptor from
 * createBeside() until close() or destruction, and remembers an error for getError().
 */
#include "update/NewFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavo
{
namespace
{
    juce::String describeErrno (int error)
    {
        return error == ENOSPC || error == EDQUOT || error == EFBIG ? juce::String ("there is no space left on the disk")
                                                                    : juce::String (std::strerror (error));
    }

    /** Renames without replacing: false with errno EEXIST when the name is taken. */
    bool renameNoReplace (const char* from, const char* to)
    {
        if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
            return true;
        // Only "not supported" errors go on to the fallback. Others, such as EEXIST, return with
        // errno intact for moveToFreeName() to inspect.
        if (errno != EINVAL && errno != ENOSYS)
            return false;

        // A file system without that rename: a hard link is made only under a free name.
        if (::link (from, to) != 0)
            return false;
        ::unlink (from);
        return true;
    }
} // namespace

std::unique_ptr<NewPrivateFile> NewPrivateFile::createBeside (const juce::File& target, juce::String& whyNot)
{
    const juce::String suffix (".part");
    // For "a.zip" the pattern is "a.zip-XXXXXX.part". The call overwrites the six X's in this
    // buffer, using the suffix length of 5 to find them, so afterwards the buffer holds the real
    // name.
    auto pattern = target.getSiblingFile (target.getFileName() + "-XXXXXX" + suffix).getFullPathName().toStdString();
    // mkostemps opens with O_CREAT | O_EXCL and mode 0600: a new file, never a link's target.
    const int fd = ::mkostemps (pattern.data(), (int) suffix.length(), O_CLOEXEC);
    if (fd < 0)
    {
        whyNot = "[" + target.getParentDirectory().getFullPathName() + "] cannot be written: " + describeErrno (errno);
        return nullptr;
    }
    return std::unique_ptr<NewPrivateFile> (new NewPrivateFile (juce::File (juce::String (pattern)), fd));
}

NewPrivateFile::NewPrivateFile (const juce::File& fileMade, int descriptor) : file (fileMade), fd (descriptor) {}

NewPrivateFile::~NewPrivateFile()
{
    close();
}

bool NewPrivateFile::write (const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0 && fd >= 0)
    {
        const auto n = ::write (fd, bytes, size);
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            error = describeErrno (n < 0 ? errno : ENOSPC);
            return false;
        }
        // The system may accept only part: if 20000 of 32768 bytes go out, the loop continues with
        // the remaining 12768.
        bytes += n;
        size -= (size_t) n;
    }
    return size == 0;
}

bool NewPrivateFile::close()
{
    // A repeated call, such as the destructor's after an explicit close, just reports the outcome
    // so far. An earlier write error also makes the result false.
    if (fd < 0)
        return error.isEmpty();
    const int result = ::close (fd);
    // Cleared even when closing failed, because the number may be reused and a second close could
    // hit an unrelated file.
    fd = -1;
    if (result != 0 && error.isEmpty())
        error = describeErrno (errno);
    return error.isEmpty();
}

juce::File moveToFreeName (const juce::File& source, const juce::File& wanted)
{
    const auto from = source.getFullPathName();
    // If "a.zip" is taken, number 2 tries "a (2).zip", and so on up to 1000.
    for (int number = 1; number <= 1000; ++number)
    {
        const auto candidate = number == 1 ? wanted
                                           : wanted.getSiblingFile (wanted.getFileNameWithoutExtension() + " (" + juce::String (number)
                                                                    + ")" + wanted.getFileExtension());
        if (renameNoReplace (from.toRawUTF8(), candidate.getFullPathName().toRawUTF8()))
            return candidate;
        // Another name would not cure errors such as a missing permission, so the search stops.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

juce::File makePrivateFolder (const juce::File& parent, const juce::String& prefix)
{
    auto pattern = parent.getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();
    // mkdtemp makes the folder new, with mode 0700.
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    // mkdtemp has replaced the X's in place, so the pattern is now the folder's path.
    return juce::File (juce::String (pattern));
}
} // namespace tavo
