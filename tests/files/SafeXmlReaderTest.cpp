/*
 * Checks the XML reader from both sides: input it must refuse with a matching reason, and input it
 * must hand back as an element tree. The text tests call parseXmlText directly; the file test goes
 * through readXmlFile, which also judges the kind of file, its size against a cap and its bytes. A
 * refusal is a null result with the reason left in the error string, so the case tables pair an
 * input with a piece of the expected message.
 */
#include "files/SafeXmlReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The outermost element counts as a level: nested (1) is a lone element, nested (32) sits exactly
// on the limit and nested (33) is the first to be refused.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

// Gives a test a folder of its own. gtest builds a new fixture for each test and runs TearDown
// even after a failed ASSERT in the test body, so the folder does not stay behind.
class XmlFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File fileWith (const juce::String& name, const juce::String& text) const
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    // createTempFile only picks an unused name; nothing exists on disk until SetUp makes a folder
    // of it.
    const juce::File folder = juce::File::createTempFile ("xml");
};
} // namespace

TEST (SafeXmlText, RefusesWhatWouldMakeTheParserReadFilesExpandEntitiesOrRecurseDeep)
{
    struct Case { const char* description; juce::String text; const char* reason; };
    // Two of the character references sit just past a rule. Hex 110000 is one above 10FFFF, the
    // last Unicode code point. 0000000065 has a valid value, 65 for the letter A, so only its ten
    // digits can be the cause of the refusal.
    const Case cases[] = {
        { "an external DTD naming /dev/zero", "<!DOCTYPE Scene SYSTEM \"/dev/zero\"><Scene/>", "document type" },
        { "an external entity naming /etc/passwd",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE s [<!ENTITY x SYSTEM \"/etc/passwd\">]>\n<s v=\"&x;\"/>", "document type" },
        { "a DTD after a comment", "<!-- hi --><!DOCTYPE s><s/>", "document type" },
        { "an entity declaration inside the root", "<s><!ENTITY x \"1\"></s>", "document type" },
        { "an undeclared entity", "<s v=\"&x;\"/>", "unknown entity" },
        { "a character reference cut at the end of the text", "<s>&#x", "character reference" },
        { "a character reference without digits", "<s v=\"&#;\"/>", "character reference" },
        { "a character reference of a NUL", "<s v=\"&#0;\"/>", "character reference" },
        { "a character reference past Unicode", "<s v=\"&#x110000;\"/>", "character reference" },
        { "a character reference with too many digits", "<s v=\"&#0000000065;\"/>", "character reference" },
        { "40,000 nested elements", nested (40000), "nested more than 32" },
        { "33 nested elements", nested (33), "nested more than 32" },
        { "a nesting hidden behind a quoted \"/>\"", "<a x=\"/>\"><a x=\"/>\"><a>" + nested (40), "nested more than 32" },
        { "an unquoted attribute value", "<s v=1/>", "not quoted" },
        { "an attribute without a value", "<s v/>", "no value" },
        { "an element never closed", "<s><t/>", "not closed" },
        { "an unterminated comment", "<s><!-- </s>", "comment is not closed" },
        { "text before the root", "hello <s/>", "before the first element" },
        { "a closing tag first", "</s><s/>", "closing tag" },
        { "nothing but blanks", " \n ", "no XML element" },
        { "a processing instruction before text inside the root (JUCE's parser never returns)", "<s><?pi?>text</s>",
          "processing instruction" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ (tavo::parseXmlText (c.text, error), nullptr) << c.description;
        // A null result alone could also come from an ordinary syntax error; the piece of message
        // shows that the intended rule refused the text.
        EXPECT_TRUE (error.contains (c.reason)) << c.description << ": " << error;
    }
}

TEST (SafeXmlText, ReadsWhatJuceWritesIncludingEscapesCommentsAndCdata)
{
    juce::XmlElement scene ("Scene");
    scene.setAttribute ("Version", "1.0.26");
    auto* value = scene.createNewChildElement ("VALUE");
    value->setAttribute ("val", "a<b>&\"c\"\t'd'\r\n\xc3\xa9");
    scene.createNewChildElement ("Deep")->createNewChildElement ("Deeper")->addTextElement ("x < y & z");

    const auto written = scene.toString();
    const auto text = written + "\n<!-- trailing comment -->";

    juce::String error;
    auto read = tavo::parseXmlText (text, error);
    ASSERT_NE (read, nullptr) << error;
    // With false the order of the attributes has to match as well, not just their names and
    // values.
    EXPECT_TRUE (read->isEquivalentTo (&scene, false));

    // The same reference to x is refused in an attribute above. Inside CDATA it is plain text, and
    // so is the opening tag beside it, which must not count as an element left open. Processing
    // instructions are accepted here because they stand before the root.
    auto cdata = tavo::parseXmlText ("<?xml version=\"1.0\"?><?pi x?><!-- c --><s><![CDATA[<a>&x;]]><!-- c --></s>", error);
    ASSERT_NE (cdata, nullptr) << error;
    EXPECT_EQ (cdata->getAllSubText(), "<a>&x;");

    EXPECT_NE (tavo::parseXmlText (nested (32), error), nullptr) << error;
}

TEST_F (XmlFolder, ReadsOnlyRegularFilesUpToTheCap)
{
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test rather than fail it.
    const auto fifo = folder.getChildFile ("fifo.trs");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // 200 MB that take no disk space: refused from its size, without being read.
    const auto huge = folder.getChildFile ("huge.trs");
    // fileWith has to come first: truncate changes the length of an existing file and does not
    // create one.
    ASSERT_EQ (::truncate (fileWith ("huge.trs", "<s/>").getFullPathName().toRawUTF8(), 200 * 1024 * 1024), 0);

    struct Case { const char* description; juce::File file; const char* reason; };
    // The cap is 1,048,576 bytes. over.trs has 3 bytes of opening tag, 1,048,570 of x and 4 of
    // closing tag, 1,048,577 in all. cap.trs further down has one x fewer and lands on the cap.
    const Case cases[] = {
        { "a FIFO (opening it would wait for a writer)", fifo, "not a regular file" },
        { "/dev/zero", juce::File ("/dev/zero"), "not a regular file" },
        { "a folder", folder, "folder" },
        { "a missing file", folder.getChildFile ("missing.trs"), "could not be opened" },
        { "200 MB", huge, "larger than 1 MB" },
        { "one byte over", fileWith ("over.trs", "<s>" + juce::String::repeatedString ("x", 1024 * 1024 - 6) + "</s>"), "larger than 1 MB" },
        { "empty", fileWith ("empty.trs", ""), "empty" },
    };

    for (const auto& c : cases)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        juce::String error;
        EXPECT_EQ (tavo::readXmlFile (c.file, 1024 * 1024, error), nullptr) << c.description;
        EXPECT_TRUE (error.contains (c.reason)) << c.description << ": " << error;
        // Catches a reader that gives the right reason, but only after working through a large
        // input.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0) << c.description;
    }

    // Bytes that are not UTF-8, and a NUL byte, are refused as text.
    for (const auto& bytes : { std::string ("<s v=\"\xe9\"/>"), std::string ("<s>\0</s>", 8) })
    {
        // The length 8 given with the second string counts 3 bytes, the NUL and 4 more; without it
        // std::string would stop at the NUL. In the first string, e9 announces a three-byte UTF-8
        // sequence, but a quote follows it.
        const auto file = folder.getChildFile ("bytes.trs");
        file.replaceWithData (bytes.data(), bytes.size());
        juce::String error;
        EXPECT_EQ (tavo::readXmlFile (file, 1024 * 1024, error), nullptr);
        EXPECT_TRUE (error.contains ("not UTF-8")) << error;
    }

    // Exactly at the cap, with a byte order mark, and a UTF-8 name: read.
    const auto atCap = fileWith ("cap.trs", "<s>" + juce::String::repeatedString ("x", 1024 * 1024 - 7) + "</s>");
    ASSERT_EQ (atCap.getSize(), 1024 * 1024);
    juce::String error;
    EXPECT_NE (tavo::readXmlFile (atCap, 1024 * 1024, error), nullptr) << error;

    const auto withMark = folder.getChildFile ("mark.trs");
    // 14 bytes: 3 of byte order mark, 6 up to the opening quote, 2 for the accented letter and 3
    // to close the element.
    withMark.replaceWithData ("\xef\xbb\xbf<s v=\"\xc3\xa9\"/>", 14);
    auto read = tavo::readXmlFile (withMark, 1024, error);
    ASSERT_NE (read, nullptr) << error;
    EXPECT_EQ (read->getStringAttribute ("v"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));
}
