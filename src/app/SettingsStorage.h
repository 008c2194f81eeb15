#pragma once

#include "settings/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>


namespace tavo
{
/** Where the settings live: text values by key, read once at start and written whole at exit.
    The program keeps them in a properties file; tests keep them in memory. */
class SettingsStorage
{
public:
    virtual ~SettingsStorage() = default;

    /** The values; read and changed through JUCE's PropertySet. */
    virtual juce::PropertySet& values() = 0;

    /** Writes the values if any changed since they were read or last written.
        False when they needed writing and could not be written. */
    virtual bool saveIfNeeded() = 0;

    /** Why the last write failed, in words for the log and a message box; empty after a good one. */
    virtual juce::String getLastWriteError() const = 0;
};

//==============================================================================
/** A settings file held in memory: what a test prepares before a start and inspects after an exit. */
struct InMemorySettingsFile
{
    juce::StringPairArray values;
    int writeCount = 0;

    /** When set, writing fails with this reason and the values stay as they were. */
    juce::String failWritesWith;
};

/** Storage on an InMemorySettingsFile: it reads the file's values when made and writes
    them back only when saved, as the file storage does. */
class InMemorySettingsStorage : public SettingsStorage
{
public:
    explicit InMemorySettingsStorage (InMemorySettingsFile& fileToUse);

    juce::PropertySet& values() override { return properties; }
    bool saveIfNeeded() override;
    juce::String getLastWriteError() const override { return lastWriteError; }

private:
    struct Properties : juce::PropertySet
    {
        void propertyChanged() override { changed = true; }
        bool changed = false;
    };

    InMemorySettingsFile& file;
    juce::String lastWriteError;
    Properties properties;
};

//==============================================================================
/** Storage on a settings file in JUCE's properties-file XML layout.

    The file is read once, when the storage is made, as tavoctl reads it too (readSettingsFile:
    through the safe XML reader, at most maxSettingsFileBytes). A file that exists but cannot be
    read as settings (unreadable, too large, malformed, unsafe, not a properties file) is moved
    aside to the same name with ".bad" appended (".bad2", ".bad3"... when that is taken) and the
    values start empty, so the user's file is kept rather than overwritten at exit. If it cannot
    be moved, it is left alone and never written over.

    Writing replaces the file whole (writeFileWhole): a crash, a full disk or a read-only folder
    leaves the previous file intact, and getLastWriteError says why the write failed. */
class FileSettingsStorage : public SettingsStorage
{
public:
    FileSettingsStorage (const juce::File& file, const juce::PropertiesFile::Options& options);

    /** Writes the values if they changed. */
    ~FileSettingsStorage() override;

    juce::PropertySet& values() override { return properties; }
    bool saveIfNeeded() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Where a damaged file found at opening was moved to, or File() if none was. */
    const juce::File& getDamagedFileKept() const noexcept { return damagedFileKept; }

    juce::String getLastWriteError() const override { return lastWriteError; }

private:
    struct Properties : juce::PropertySet
    {
        using juce::PropertySet::PropertySet;
        void propertyChanged() override { changed = true; }
        bool changed = false;
    };

    void readFile();
    void keepDamagedFileAside (const juce::String& reason);

    const juce::File file;
    Properties properties;
    juce::File damagedFileKept;
    juce::String lastWriteError;
    bool mayWrite = true;

    JUCE_DECLARE_NON_COPYABLE (FileSettingsStorage)
};

} // namespace tavo
