#pragma once

#include <juce_core/juce_core.h>

/** JUCE's properties-file XML layout (the settings file): a "PROPERTIES" root with one "VALUE"
    element per key, its value in "val" or, for a value that is itself XML, as a child element. */
namespace tavo
{
/** Copies the values of a properties document into values, as JUCE reads them; false (nothing
    copied) when the root is something else. */
bool readPropertiesXml (const juce::XmlElement& root, juce::PropertySet& values);

/** Reads a properties file through the safe XML reader (a regular file of at most maxBytes, no
    document type, entities or deep nesting) into values. False, with the reason in error and
    nothing copied, when the file cannot be read or is not a properties document. */
bool readPropertiesFile (const juce::File& file, juce::int64 maxBytes, juce::PropertySet& values, juce::String& error);

/** Writes the values in the same layout. */
void writePropertiesXml (const juce::StringPairArray& values, juce::OutputStream& out);
} // namespace tavo
