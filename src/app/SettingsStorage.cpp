/*
 * Holds the settings as text values and writes them back only when one has changed. In both
 * storages propertyChanged() raises a flag that saveIfNeeded() looks at; a successful write clears
 * it, so a failed one is tried again on the next call. The file storage also protects a file it
 * could not read, by moving it aside or else by refusing to write.
 */
#include "app/SettingsStorage.h"

#include "log/ProgramLog.h"
#include "files/PropertiesXml.h"
#include "settings/SettingsFile.h"
#include "files/WholeFileWriter.h"

namespace tavo
{
InMemorySettingsStorage::InMemorySettingsStorage (InMemorySettingsFile& fileToUse) : file (fileToUse)
{
    // Filled through the underlying array, which does not call propertyChanged(), so a fresh
    // storage has nothing to save.
    for (int i = 0; i < file.values.size(); ++i)
        properties.getAllProperties().set (file.values.getAllKeys()[i], file.values.getAllValues()[i]);
}

bool InMemorySettingsStorage::saveIfNeeded()
{
    if (! properties.changed)
        return true;

    lastWriteError = file.failWritesWith;
    if (lastWriteError.isNotEmpty())
        return false;

    file.values = properties.getAllProperties();
    ++file.writeCount;
    properties.changed = false;
    return true;
}

//==============================================================================
FileSettingsStorage::FileSettingsStorage (const juce::File& fileToUse, const juce::PropertiesFile::Options& options)
    : file (fileToUse), properties (options.ignoreCaseOfKeyNames), mayWrite (! options.doNotSave)
{
    // The file is written whole and only when asked to, never on a timer after each change.
    readFile();
    // Loading does not count as a change; otherwise the next save could rewrite a file nobody
    // touched.
    properties.changed = false;
}

FileSettingsStorage::~FileSettingsStorage()
{
    // The result is dropped here: an owner that must report a failure has to call saveIfNeeded()
    // beforehand.
    saveIfNeeded();
}

void FileSettingsStorage::readFile()
{
    juce::String error;
    if (! readSettingsFile (file, properties, error))
        keepDamagedFileAside (error);
}

void FileSettingsStorage::keepDamagedFileAside (const juce::String& reason)
{
    const auto path = file.getFullPathName();

    auto aside = juce::File (path + ".bad");
    // Tries ".bad", then ".bad2" up to ".bad999".
    for (int n = 2; aside.exists() && n < 1000; ++n)
        aside = juce::File (path + ".bad" + juce::String (n));

    // Checked again because the loop can end with all names taken, and moveFileTo() deletes an
    // existing target first.
    if (! aside.exists() && file.moveFileTo (aside))
    {
        damagedFileKept = aside;
        logLine ("Settings file [" + path + "] could not be read (" + reason + "); it is kept as ["
                 + aside.getFullPathName() + "] and the default settings are used.");
    }
    else
    {
        mayWrite = false;
        logLine ("Settings file [" + path + "] could not be read (" + reason + ") nor moved aside; the default"
                 " settings are used and the file is left unchanged.");
    }
}

bool FileSettingsStorage::saveIfNeeded()
{
    // Held until the flag is cleared: a value set by another thread between the write and the
    // reset would otherwise be marked as saved and lost.
    const juce::ScopedLock sl (properties.getLock());

    if (! properties.changed)
        return true;

    if (! mayWrite)
    {
        lastWriteError = "[" + file.getFullPathName() + "] was damaged and could not be moved aside, so it is not written over";
        return false;
    }

    juce::MemoryOutputStream document;
    writePropertiesXml (properties.getAllProperties(), document);

    // The user's alone: it holds the remote control's pairing token.
    const auto written = writeFileWhole (file, document.getData(), document.getDataSize(), FileAccess::ownerOnly);
    lastWriteError = written.getErrorMessage();
    if (written.failed())
        return false;

    properties.changed = false;
    return true;
}

} // namespace tavo
