/*
 * Reads the settings file and rewrites it whole through a callback. A change starts from what the
 * file holds at that moment, so values the callback leaves alone are written back, and a missing
 * file starts as an empty set.
 */
#include "settings/SettingsFile.h"

#include "files/PropertiesXml.h"
#include "files/WholeFileWriter.h"

namespace tavo
{
bool readSettingsFile (const juce::File& file, juce::PropertySet& values, juce::String& error)
{
    values.clear();
    // A dangling link is there, and is refused as unsafe rather than taken for no file.
    if (! file.exists() && ! file.isSymbolicLink())
        return true;

    return readPropertiesFile (file, maxSettingsFileBytes, values, error);
}

juce::Result changeSettingsFile (const juce::File& file, const std::function<void (juce::PropertySet&)>& change)
{
    juce::PropertySet values;
    juce::String error;
    // Stops before the callback runs: going on with the emptied set would replace the unreadable
    // file with just the changed values.
    if (! readSettingsFile (file, values, error))
        return juce::Result::fail (file.getFullPathName() + " cannot be read as settings (" + error + ") and is not written over");
    change (values);
    juce::MemoryOutputStream document;
    writePropertiesXml (values.getAllProperties(), document);
    const auto written = writeFileWhole (file, document.getData(), document.getDataSize(), FileAccess::ownerOnly);
    return written.failed() ? juce::Result::fail ("cannot write " + file.getFullPathName() + ": " + written.getErrorMessage()) : written;
}
} // namespace tavo
