#include "files/PropertiesXml.h"

#include "files/SafeXmlReader.h"

#include <optional>

namespace tavo
{
namespace
{
    /** An element holding both text and elements. JUCE writes an element that follows a text
        node with its indentation on, which on one line (no newline characters) reads through a
        null pointer; no settings value is mixed content, so such a value is never kept as XML. */
    bool hasMixedContent (const juce::XmlElement& e)
    {
        bool text = false, elements = false;
        for (auto* child : e.getChildIterator())
        {
            if (child->isTextElement())
                text = true;
            else if (hasMixedContent (*child))
                return true;
            else
                elements = true;
        }
        return text && elements;
    }

    /** The value an XML child stands for, as JUCE stores it: the element on one line. */
    std::optional<juce::String> singleLineText (const juce::XmlElement& e)
    {
        if (hasMixedContent (e))
            return std::nullopt;
        return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
} // namespace

bool readPropertiesFile (const juce::File& file, juce::int64 maxBytes, juce::PropertySet& values, juce::String& error)
{
    const auto root = readXmlFile (file, maxBytes, error);
    if (root == nullptr)
        return false;
    if (! readPropertiesXml (*root, values))
    {
        error = "it is not a settings file";
        return false;
    }
    return true;
}

bool readPropertiesXml (const juce::XmlElement& root, juce::PropertySet& values)
{
    if (! root.hasTagName ("PROPERTIES"))
        return false;

    for (auto* e : root.getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = e->getStringAttribute ("name");
        if (name.isEmpty())
            continue;

        // As JUCE does: a value that is itself XML is stored as a child element.
        if (auto* child = e->getFirstChildElement())
        {
            if (const auto text = singleLineText (*child))
                values.setValue (name, *text);
        }
        else
            values.setValue (name, e->getStringAttribute ("val"));
    }
    return true;
}

void writePropertiesXml (const juce::StringPairArray& values, juce::OutputStream& out)
{
    juce::XmlElement doc ("PROPERTIES");

    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);

        // As JUCE does, a value that is itself XML is stored as a child element. The value may
        // be text the user typed, so it goes through the same checks as a file read back (the
        // root and its VALUE take two levels of nesting).
        // Only a value that reads back the same is stored as XML; any other stays text.
        const auto& value = values.getAllValues()[i];
        juce::String notXml;
        auto child = value.trimStart().startsWithChar ('<') ? parseXmlText (value, notXml, maxXmlNestingDepth - 2) : nullptr;
        if (child != nullptr && singleLineText (*child) == value)
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", value);
    }

    doc.writeTo (out, {});
}
} // namespace tavo
