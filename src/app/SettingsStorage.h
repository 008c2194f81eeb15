#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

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
};

//==============================================================================
/** A settings file held in memory: what a test prepares before a start and inspects after an exit. */
struct InMemorySettingsFile
{
    juce::StringPairArray values;
    int writeCount = 0;
};

/** Storage on an InMemorySettingsFile: it reads the file's values when made and writes
    them back only when saved, as the file storage does. */
class InMemorySettingsStorage : public SettingsStorage
{
public:
    explicit InMemorySettingsStorage (InMemorySettingsFile& fileToUse);

    juce::PropertySet& values() override { return properties; }
    bool saveIfNeeded() override;

private:
    struct Properties : juce::PropertySet
    {
        void propertyChanged() override { changed = true; }
        bool changed = false;
    };

    InMemorySettingsFile& file;
    Properties properties;
};

//==============================================================================
/** Storage on a JUCE properties file in XML form.

    A file that exists but cannot be read as settings (unreadable, malformed, not a properties
    file) is moved aside to the same name with ".bad" appended (".bad2", ".bad3"... when that is
    taken) and the values start empty, so the user's file is kept rather than overwritten at
    exit. If it cannot be moved, it is left alone and never written over.

    Writing replaces the file whole: the values go to a temporary file beside it, which is then
    renamed over the old one, so a crash or a full disk leaves the previous file intact. */
class FileSettingsStorage : public SettingsStorage
{
public:
    FileSettingsStorage (const juce::File& file, juce::PropertiesFile::Options options);

    /** Writes the values if they changed. */
    ~FileSettingsStorage() override;

    juce::PropertySet& values() override { return *properties; }
    bool saveIfNeeded() override;

    const juce::File& getFile() const noexcept { return properties->getFile(); }

    /** Where a damaged file found at opening was moved to, or File() if none was. */
    const juce::File& getDamagedFileKept() const noexcept { return damagedFileKept; }

private:
    void keepDamagedFileAside();

    std::unique_ptr<juce::PropertiesFile> properties;
    juce::File damagedFileKept;
    bool mayWrite = true;

    JUCE_DECLARE_NON_COPYABLE (FileSettingsStorage)
};

/** Writes the properties in JUCE's PropertiesFile XML layout. */
void writePropertiesXml (const juce::StringPairArray& values, juce::OutputStream& out);

/** Replaces target with what write puts into a temporary file beside it, by renaming the
    temporary file over target. If write returns false or the writing fails, target is left as
    it was and the temporary file is removed. */
bool replaceFileWhole (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write);
} // namespace tavo
