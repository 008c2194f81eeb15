/*
 * Saves a converter's state as a scene file in a backup folder and keeps the number of such files
 * per converter limited. The file name ties it together: the serial part finds a converter's
 * files, and the UTC time after it gives their order without opening them. writeBackup() writes
 * first and prunes afterwards, using the same list that backupsOf() gives to callers.
 */
#include "scenes/SceneBackups.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "files/WholeFileWriter.h"
#include "scenes/SceneDocument.h"

#include <ctime>

namespace scenes
{
juce::File backupFolder()
{
    // Unset gives an empty text, which does not start with a slash either, so it takes the same
    // fallback under the home folder as a relative path.
    auto state = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});
    // The XDG rule: a path that is not absolute is ignored.
    const auto base = state.startsWith ("/") ? juce::File (state)
                                             : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/state");
    return base.getChildFile ("Vark").getChildFile ("scene-backups");
}

juce::String backupSerial (juce::uint32 serial)
{
    // Converters without a serial number share one name part, and so also share one set of kept
    // backups.
    const auto text = tavo::serialText (serial);
    return text.isEmpty() ? juce::String ("no-serial") : juce::File::createLegalFileName (text);
}

juce::Array<juce::File> backupsOf (juce::uint32 serial, const juce::File& folder)
{
    // The underscore ends the serial part, so serial 123 does not pick up the files of 1234.
    // Subfolders are not searched.
    auto files = folder.findChildFiles (juce::File::findFiles, false, backupSerial (serial) + "_*.trs");
    // The time in the name sorts as text: newest first.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() > b.getFileName(); });
    return files;
}

juce::Result writeBackup (CMidiDevice& device, int connection, const juce::String& version, const juce::File& folder, juce::File* written)
{
    if (! folder.isDirectory())
        if (const auto made = folder.createDirectory(); made.failed())
            return juce::Result::fail ("the folder " + folder.getFullPathName() + " cannot be made: " + made.getErrorMessage());

    auto root = createScene (version, {});
    savePage (root, connection, &device, {});

    // "3122070123_20261217-021500-123Z.trs": UTC, so that the names sort by time across clock changes.
    const auto now = juce::Time::getCurrentTime();
    // Whole seconds go to gmtime_r and the rest into the name: 1700000000123 ms gives 1700000000 s
    // and the ending "-123Z".
    const auto t = (std::time_t) (now.toMilliseconds() / 1000);
    std::tm u {};
    gmtime_r (&t, &u);
    const auto name = backupSerial (device.GetSerial()) + "_"
                    + juce::String::formatted ("%04d%02d%02d-%02d%02d%02d-%03dZ", u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour,
                                               u.tm_min, u.tm_sec, (int) (now.toMilliseconds() % 1000));
    auto file = folder.getChildFile (name + ".trs");
    for (int n = 2; file.exists(); ++n) // two applies within a millisecond
        file = folder.getChildFile (name + juce::String (n) + ".trs"); // "...Z2.trs" sorts after "...Z.trs"

    // Returning here leaves the older backups untouched, as the pruning comes after a successful
    // write.
    if (const auto result = tavo::writeFileWhole (file, documentBytes (root)); result.failed())
        return juce::Result::fail ("the backup " + file.getFullPathName() + " cannot be written: " + result.getErrorMessage());
    if (written != nullptr)
        *written = file;

    // Listed after the write, so the new file counts among those kept. With 12 files, indices 10
    // and 11, the two oldest, are deleted. A file that cannot be deleted does not make the backup
    // fail.
    const auto all = backupsOf (device.GetSerial(), folder);
    for (int i = backupsKept; i < all.size(); ++i)
        all[i].deleteFile();
    return juce::Result::ok();
}
} // namespace scenes
