#include "files/PropertiesXml.h"
#include "files/SafeXmlReader.h"

#include <gtest/gtest.h>

namespace
{
juce::StringPairArray readBack (const juce::String& fileText)
{
    juce::String error;
    const auto root = tavo::parseXmlText (fileText, error);
    EXPECT_NE (root, nullptr) << error;
    juce::PropertySet values;
    if (root != nullptr)
    {
        EXPECT_TRUE (tavo::readPropertiesXml (*root, values));
    }
    return values.getAllProperties();
}

juce::String written (const juce::StringPairArray& values)
{
    juce::MemoryOutputStream out;
    tavo::writePropertiesXml (values, out);
    return out.toString();
}
} // namespace

// Values as a user may type them (the TCP/IP address field takes any text): each is written and
// read back unchanged, whether it is stored as an XML child or as text.
TEST (PropertiesXml, TypedValuesSurviveAWriteAndARead)
{
    const char* typed[] = {
        "192.168.1.20",
        "<inner a=\"1\"><b/></inner>",            // XML: kept as a child element
        "<a>text<b><c/></b></a>",                // text beside elements, nested
        "<a>t<b one=\"1111111111\" two=\"2222222222\" three=\"3333333333\" four=\"4444444444\"/></a>",
        "<a>unclosed",
        "a&b<\r\n\xf0\x9f\x98\x80",
    };
    for (const char* value : typed)
    {
        juce::StringPairArray values;
        values.set ("TCPIPAddress", juce::String::fromUTF8 (value));
        EXPECT_EQ (readBack (written (values)), values) << value;
    }
}

// A file whose value holds text beside elements (JUCE cannot write it on one line): that value is
// left out, the others are read.
TEST (PropertiesXml, AValueOfMixedContentInTheFileIsLeftOut)
{
    const auto values = readBack ("<PROPERTIES><VALUE name=\"x\"><inner>text<b><c/></b></inner></VALUE>"
                                  "<VALUE name=\"y\"><inner a=\"1\"><b/></inner></VALUE>"
                                  "<VALUE name=\"Zoom\" val=\"2\"/></PROPERTIES>");
    EXPECT_FALSE (values.containsKey ("x"));
    EXPECT_EQ (values["y"], "<inner a=\"1\"><b/></inner>");
    EXPECT_EQ (values["Zoom"], "2");
}
