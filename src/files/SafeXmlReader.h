#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tavo
{
/** How deep elements may nest before a document is refused. Our own files need five levels;
    JUCE's parser recurses once per level, so an unbounded depth would overflow the stack. */
constexpr int maxXmlNestingDepth = 32;

/** Reads an XML file someone handed the program (a scene, the settings file).

    Only a regular file is read (a FIFO, a device or a folder is refused without waiting on it),
    at most maxBytes of it (a longer file is refused), as UTF-8 text, and parsed with
    parseXmlText. Nothing else is ever opened: a document type naming another file is refused,
    not followed.

    Returns the root element, or nullptr with error set to a sentence fit for a message box
    ("the file is larger than 1 MB", "the file declares a document type ..."). */
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes, juce::String& error);

/** The in-memory half of readXmlFile: the bytes of a file (an optional UTF-8 byte order mark,
    then UTF-8 text without NUL bytes) checked and parsed as parseXmlText does. */
std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t size, juce::String& error,
                                                 int maxDepth = maxXmlNestingDepth);

/** Parses XML text after checking it is safe to hand to JUCE's parser: no document type and no
    entity declarations (so nothing is expanded and no other file is read), only the predefined
    entities and valid character references, and elements nested at most maxDepth deep.
    The check runs before the parser sees the text. Returns nullptr with error set on failure. */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String& error,
                                                int maxDepth = maxXmlNestingDepth);
} // namespace tavo
