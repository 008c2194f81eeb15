#include "settings/SettingsFile.h"

#include "files/PropertiesXml.h"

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
} // namespace tavo
