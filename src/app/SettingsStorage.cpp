#include "app/SettingsStorage.h"

#include "app/log/ProgramLog.h"

namespace tavo
{
InMemorySettingsStorage::InMemorySettingsStorage (InMemorySettingsFile& fileToUse) : file (fileToUse)
{
    for (int i = 0; i < file.values.size(); ++i)
        properties.getAllProperties().set (file.values.getAllKeys()[i], file.values.getAllValues()[i]);
}

bool InMemorySettingsStorage::saveIfNeeded()
{
    if (! properties.changed)
        return true;

    file.values = properties.getAllProperties();
    ++file.writeCount;
    properties.changed = false;
    return true;
}

//==============================================================================
FileSettingsStorage::FileSettingsStorage (const juce::File& file, juce::PropertiesFile::Options options)
{
    // This class writes the file itself, whole and only when asked to: JUCE's own saving
    // (on a timer after each change, and when the PropertiesFile goes) is switched off.
    mayWrite = ! options.doNotSave;
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;

    properties = std::make_unique<juce::PropertiesFile> (file, options);

    if (! properties->isValidFile())
        keepDamagedFileAside();
}

FileSettingsStorage::~FileSettingsStorage()
{
    saveIfNeeded();
}

void FileSettingsStorage::keepDamagedFileAside()
{
    const auto& file = getFile();
    const auto path = file.getFullPathName();

    auto aside = juce::File (path + ".bad");
    for (int n = 2; aside.exists() && n < 1000; ++n)
        aside = juce::File (path + ".bad" + juce::String (n));

    if (! aside.exists() && file.moveFileTo (aside))
    {
        damagedFileKept = aside;
        logLine ("Settings file [" + path + "] could not be read; it is kept as [" + aside.getFullPathName()
                 + "] and the default settings are used.");
    }
    else
    {
        mayWrite = false;
        logLine ("Settings file [" + path + "] could not be read nor moved aside; the default settings are used"
                 " and the file is left unchanged.");
    }
}

bool FileSettingsStorage::saveIfNeeded()
{
    const juce::ScopedLock sl (properties->getLock());

    if (! properties->needsToBeSaved())
        return true;

    if (! mayWrite)
        return false;

    const auto& values = properties->getAllProperties();
    const auto written = replaceFileWhole (getFile(), [&values] (juce::OutputStream& out)
                                           {
                                               writePropertiesXml (values, out);
                                               return true;
                                           });
    if (written)
        properties->setNeedsToBeSaved (false);

    return written;
}

//==============================================================================
void writePropertiesXml (const juce::StringPairArray& values, juce::OutputStream& out)
{
    juce::XmlElement doc ("PROPERTIES");

    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);

        // As JUCE does: a value that is itself XML is stored as a child element.
        if (auto child = juce::parseXML (values.getAllValues()[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", values.getAllValues()[i]);
    }

    doc.writeTo (out, {});
}

bool replaceFileWhole (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    if (target.getParentDirectory().createDirectory().failed())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        const bool complete = write (out);
        out.flush(); // on POSIX this also syncs the data to the disk before the rename
        if (! complete || out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace tavo
