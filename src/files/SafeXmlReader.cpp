/*
 * Turns a file, a block of bytes or a string into a juce::XmlElement tree, giving null as soon as
 * one step refuses the input. The entry points form a chain: readXmlFile reads a regular file up
 * to a size cap, parseXmlBytes strips a byte order mark and requires UTF-8, and parseXmlText scans
 * the text before handing it to juce::XmlDocument. The scan has to come first, because it refuses
 * input that JUCE would otherwise act on while parsing.
 */
#include "files/SafeXmlReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo
{
namespace
{
//==============================================================================
/** Walks the text the way JUCE's XmlDocument does and refuses what it must never see: a
    document type (which makes JUCE read other files and expand entities), markup declarations,
    malformed references (JUCE reads past the end of "&#x" at the end of the text) and nesting
    deeper than the limit. Anything this scanner accepts, JUCE parses with at most the same
    depth, because both open an element at the same '>' and close one at the same "</...>". */
class XmlSafetyCheck
{
public:
    // Keeps pointers into the caller's text and copies nothing, so the text has to outlive the
    // scan; the end comes from length, not from a terminator.
    XmlSafetyCheck (const char* text, size_t length, int depthLimit)
        : start (text), p (text), end (text + length), maxDepth (depthLimit) {}

    /** Empty when the text is safe to parse, otherwise why not. */
    juce::String run()
    {
        // Consumes whatever may precede the root, so the loop below starts on the root's own '<',
        // and depth 0 after markup() can only mean that the root has closed.
        if (! skipSpaceAndMarkup())
            return problem;

        if (p == end)
            return "there is no XML element in it";

        if (*p != '<')
        {
            fail ("text comes before the first element");
            return problem;
        }

        while (p < end)
        {
            if (*p == '<')
            {
                if (! markup())
                    return problem;

                if (depth == 0)
                    return {}; // the root element is complete; JUCE reads no further
            }
            else if (*p == '&')
            {
                if (! reference())
                    return problem;
            }
            else
            {
                ++p;
            }
        }

        fail ("an element is not closed");
        return problem;
    }

private:
    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // JUCE's identifier characters, plus any byte of a multi-byte character: a character JUCE
    // does not take for a name ends its element with an error, which only stops it sooner.
    static bool isNameChar (char c) noexcept
    {
        const auto u = (unsigned char) c;
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
               || u == '_' || u == '-' || u == ':' || u == '.' || u >= 0x80;
    }

    bool startsWith (const char* literal) const noexcept
    {
        const auto n = std::strlen (literal);
        return (size_t) (end - p) >= n && std::memcmp (p, literal, n) == 0;
    }

    // Records the reason with the line p is on, and returns false so that a caller can stop and
    // report in one statement. The depth limit and the declaration check set problem directly,
    // since such XML can be well formed.
    bool fail (const juce::String& what)
    {
        problem = "the XML is malformed at line " + juce::String (lineOf (p)) + ": " + what;
        return false;
    }

    int lineOf (const char* at) const noexcept
    {
        return 1 + (int) std::count (start, juce::jmin (at, end), '\n');
    }

    // On failure p stays where it was, so the reported line is where the construct begins, not
    // where the text ends.
    bool skipPast (const char* terminator, const char* whatIsUnterminated)
    {
        const auto n = std::strlen (terminator);
        for (auto* q = p; q + n <= end; ++q)
            if (std::memcmp (q, terminator, n) == 0)
            {
                p = q + n;
                return true;
            }
        return fail (juce::String (whatIsUnterminated) + " is not closed");
    }

    // Blanks, comments and processing instructions, which JUCE skips wherever it skips blanks,
    // also inside a tag. Any other "<!" is a declaration and refused.
    bool skipSpaceAndMarkup()
    {
        for (;;)
        {
            while (p < end && isSpace (*p))
                ++p;

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", "a comment"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                // Before the root only: inside an element, JUCE's parser loops for ever on a
                // processing instruction followed by text.
                if (rootStarted)
                    return fail ("a processing instruction inside the document");
                if (! skipPast ("?>", "a processing instruction"))
                    return false;
            }
            else if (startsWith ("<!") && ! startsWith ("<![CDATA["))
            {
                problem = "the file declares a document type or entities (line " + juce::String (lineOf (p))
                          + "), which are not accepted";
                return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool markup()
    {
        // These forms can also appear among an element's content; skipSpaceAndMarkup() either
        // passes over them or supplies the refusal. CDATA begins with "<!" too and has to be let
        // through to its own branch.
        if (startsWith ("<!--") || startsWith ("<?") || (startsWith ("<!") && ! startsWith ("<![CDATA[")))
            return skipSpaceAndMarkup();

        if (startsWith ("<![CDATA["))
        {
            if (depth == 0)
                return fail ("character data outside the root element");
            // The whole section is stepped over at once, so a '<' or '&' in it is not taken for
            // markup or a reference.
            p += 9;
            return skipPast ("]]>", "a CDATA section");
        }

        if (startsWith ("</"))
        {
            if (depth == 0)
                return fail ("a closing tag comes before any element");
            if (! skipPast (">", "a closing tag"))
                return false;
            --depth;
            return true;
        }

        ++p; // '<'
        // Set before the rest of the tag is read, so a processing instruction inside the root's
        // own tag is refused too.
        rootStarted = true;
        if (! skipSpaceAndMarkup())
            return false;

        if (p == end || ! isNameChar (*p))
            return fail ("an element has no name");

        while (p < end && isNameChar (*p))
            ++p;

        for (;;)
        {
            if (! skipSpaceAndMarkup())
                return false;

            // A self-closing element returns with depth unchanged. As the root it leaves depth at
            // 0, which ends run().
            if (startsWith ("/>"))
            {
                p += 2;
                return true;
            }

            if (startsWith (">"))
            {
                ++p;
                // Counted at the '>', where the element's content begins. With a limit of 2, a
                // third element opened inside two others is refused here, before JUCE's recursive
                // parser can descend into it.
                if (++depth > maxDepth)
                {
                    problem = "its elements are nested more than " + juce::String (maxDepth)
                              + " deep (line " + juce::String (lineOf (p)) + ")";
                    return false;
                }
                return true;
            }

            if (! attribute())
                return false;
        }
    }

    bool attribute()
    {
        if (p == end || ! isNameChar (*p))
            return fail ("unexpected character in a tag");

        while (p < end && isNameChar (*p))
            ++p;

        if (! skipSpaceAndMarkup())
            return false;
        if (p == end || *p != '=')
            return fail ("an attribute has no value");
        ++p;

        if (! skipSpaceAndMarkup())
            return false;
        if (p == end || (*p != '"' && *p != '\''))
            return fail ("an attribute value is not quoted");

        // Everything up to the matching quote belongs to the value, so a '>' or the other kind of
        // quote inside it does not end the tag.
        const auto quote = *p++;
        while (p < end && *p != quote)
        {
            if (*p == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++p;
            }
        }

        if (p == end)
            return fail ("an attribute value is not closed");
        ++p;
        return true;
    }

    // The five predefined entities and character references of a valid character; nothing else.
    bool reference()
    {
        for (const auto* name : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (startsWith (name))
            {
                p += std::strlen (name);
                return true;
            }

        if (! startsWith ("&#"))
            return fail ("unknown entity reference");

        p += 2;
        const bool hex = p < end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;

        // Eight digits fit in an int64 even as hex FFFFFFFF, so the range test after the loop sees
        // the true number. For hex 41, code is 4 and then 4 * 16 + 1 = 65.
        juce::int64 code = 0;
        int digits = 0;
        for (; p < end && *p != ';'; ++p, ++digits)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                   : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
            if (digit < 0 || digits >= 8)
                return fail ("malformed character reference");
            code = code * (hex ? 16 : 10) + digit;
        }

        // The loop also stops at the end of the text, so p == end means the ';' is missing. Zero,
        // codes above 0x10FFFF and the surrogates D800 to DFFF stand for no character XML accepts.
        if (p == end || digits == 0 || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return fail ("malformed character reference");

        ++p; // ';'
        return true;
    }

    const char* const start;
    const char* p;
    const char* const end;
    const int maxDepth;
    int depth = 0;
    bool rootStarted = false;
    juce::String problem;
};

//==============================================================================
bool isValidUtf8 (const unsigned char* s, size_t n) noexcept
{
    for (size_t i = 0; i < n;)
    {
        const auto c = s[i];
        // Zero is valid UTF-8, but text held as a C string would end at it.
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }

        // The lead byte gives the number of continuation bytes and the top bits of the code. For
        // E2 82 AC, extra is 2 and code goes from 2 to 0x82 to 0x20AC.
        size_t extra = 0;
        juce::uint32 code = 0;
        if ((c & 0xE0) == 0xC0)
            extra = 1, code = c & 0x1Fu;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, code = c & 0x0Fu;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, code = c & 0x07u;
        else
            return false;

        // The last continuation byte is s[i + extra], so a character cut off by the end of the
        // data is refused before the loop reads past it.
        if (i + extra >= n)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3Fu);
        }

        // The smallest code that needs each length, indexed by extra. C0 80 decodes to 0, which is
        // below 0x80, so this overlong form is refused.
        const juce::uint32 smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;

        i += extra + 1;
    }
    return true;
}

// Takes a larger unit only when it divides exactly, so the figure is not rounded: 2097152 gives "2
// MB", 1536 gives "1536 bytes".
juce::String describeSize (juce::int64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return juce::String (bytes / (1024 * 1024)) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return juce::String (bytes / 1024) + " KB";
    return juce::String (bytes) + " bytes";
}

juce::String notRegularFile (mode_t mode)
{
    if (S_ISDIR (mode))
        return "it is a folder, not a file";
    return "it is not a regular file (a device, a pipe or a socket)";
}

/** The file's bytes, read only when it is a regular file of at most maxBytes. */
bool readCapped (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data, juce::String& error)
{
    const auto path = file.getFullPathName();

    // Looked at before it is opened: opening a device or a pipe can block or have effects.
    struct stat before {};
    if (::stat (path.toRawUTF8(), &before) != 0)
    {
        error = "the file could not be opened: " + juce::String (std::strerror (errno));
        return false;
    }
    if (! S_ISREG (before.st_mode))
    {
        error = notRegularFile (before.st_mode);
        return false;
    }

    // The path may name something else by now: O_NONBLOCK keeps a pipe from stalling the open,
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC closes the
    // descriptor in programs started with exec.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        error = "the file could not be opened: " + juce::String (std::strerror (errno));
        return false;
    }

    struct stat opened {};
    // From here on a failure clears ok instead of returning, so that control still reaches the
    // close at the end. fstat describes the file actually opened, whatever the path names now.
    bool ok = ::fstat (fd, &opened) == 0;
    if (ok && ! S_ISREG (opened.st_mode)) // replaced between the look and the opening
    {
        error = notRegularFile (opened.st_mode);
        ok = false;
    }
    else if (ok && opened.st_size > maxBytes)
    {
        error = "the file is larger than " + describeSize (maxBytes);
        ok = false;
    }

    if (ok)
    {
        // One byte more than the cap tells a file that grew while being read.
        data.setSize ((size_t) juce::jmin<juce::int64> (opened.st_size, maxBytes) + 1);
        size_t got = 0;
        while (ok)
        {
            // st_size is only a first guess. With a cap of 1000 and a size of 100 the buffer
            // starts at 101; a file that keeps growing takes it through 202, 404 and 808 to 1001,
            // and filling that proves it too large.
            if (got == data.getSize())
            {
                if ((juce::int64) got > maxBytes)
                {
                    error = "the file is larger than " + describeSize (maxBytes);
                    ok = false;
                    break;
                }
                data.setSize (juce::jmin<size_t> (got * 2, (size_t) maxBytes + 1));
            }

            const auto n = ::read (fd, static_cast<char*> (data.getData()) + got, data.getSize() - got);
            // A signal interrupted the read before any data arrived, which is no failure, so it
            // tries again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                error = "the file could not be read: " + juce::String (std::strerror (errno));
                ok = false;
            }
            else if (n == 0)
            {
                break;
            }
            else
            {
                got += (size_t) n;
            }
        }

        if (ok && (juce::int64) got > maxBytes)
        {
            error = "the file is larger than " + describeSize (maxBytes);
            ok = false;
        }
        // Drops the spare byte and other unused room, so the block's size is the number of bytes
        // read.
        data.setSize (got);
    }

    ::close (fd);
    return ok;
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String& error, int maxDepth)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();

    error = XmlSafetyCheck (utf8, length, maxDepth).run();
    if (error.isNotEmpty())
        return {};

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    // JUCE can still refuse what the scan let through, such as a name with a non-ASCII character
    // it does not accept.
    if (root == nullptr)
    {
        const auto why = document.getLastParseError();
        error = "the XML is malformed" + (why.isNotEmpty() ? ": " + why : juce::String());
    }
    return root;
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes, juce::String& error)
{
    juce::MemoryBlock data;
    if (! readCapped (file, maxBytes, data, error))
        return {};

    return parseXmlBytes (data.getData(), data.getSize(), error);
}

std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t size, juce::String& error, int maxDepth)
{
    auto* bytes = static_cast<const unsigned char*> (data);
    // The scanner would take a UTF-8 byte order mark for text before the first element. A file
    // holding nothing else counts as empty below.
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes += 3, size -= 3;

    if (size == 0)
    {
        error = "the file is empty";
        return {};
    }

    // Has to come before fromUTF8(), which expects valid input. A UTF-16 file starting with FF FE
    // fails on its first byte.
    if (! isValidUtf8 (bytes, size))
    {
        error = "the file is not UTF-8 text";
        return {};
    }

    return parseXmlText (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) size), error, maxDepth);
}
} // namespace tavo
