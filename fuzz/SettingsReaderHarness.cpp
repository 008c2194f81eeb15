#include "FileReadersHarness.h"

#include "files/PropertiesXml.h"
#include "files/SafeXmlReader.h"

namespace tavo::fuzzing
{
bool runSettingsReader (const uint8_t* data, size_t size)
{
    juce::String error;
    const auto root = parseXmlBytes (data, size, error);
    if (root == nullptr)
        return error.isNotEmpty();

    juce::PropertySet values;
    if (! readPropertiesXml (*root, values))
        return true;

    // What was read is written as the program writes it and must read back the same.
    juce::MemoryOutputStream written;
    writePropertiesXml (values.getAllProperties(), written);
    const auto again = parseXmlBytes (written.getData(), written.getDataSize(), error);
    if (again == nullptr)
        return false;

    juce::PropertySet reread;
    return readPropertiesXml (*again, reread) && reread.getAllProperties() == values.getAllProperties();
}
} // namespace tavo::fuzzing
