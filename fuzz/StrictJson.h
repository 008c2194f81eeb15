/*
 * Checks a text by recursive descent over one string view, with a single cursor shared by all the
 * readers. After true, value, string and number leave the cursor just past what they accepted;
 * after false it may rest anywhere, so their failure must end the whole parse. What follows an
 * element is left to the caller, and atEnd finally refuses leftovers.
 */
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tavo::fuzzing
{
/** Whether text is exactly one JSON value as RFC 8259 writes it, and nothing a strict reader
    refuses: string escapes only of \" \\ \/ \b \f \n \r \t \uXXXX, no raw control characters,
    numbers without a leading +, zero or dot, and no inf or nan, and only ASCII (every other
    character escaped), as the control service writes. The judge of what clients are sent, since
    the toolkit's own reader takes more than JSON. */
class StrictJson
{
public:
    static bool isValid (std::string_view text)
    {
        StrictJson reader (text);
        return reader.value (0) && reader.atEnd();
    }

private:
    explicit StrictJson (std::string_view t) : text (t) {}

    std::string_view text;
    size_t at = 0;

    void skipSpace()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
    }
    bool atEnd() { skipSpace(); return at == text.size(); }
    // A mismatch skips white space but not the character itself, so a caller can try a comma first
    // and the closing bracket next.
    bool take (char c)
    {
        skipSpace();
        if (at < text.size() && text[at] == c)
            return ++at, true;
        return false;
    }
    // substr stops at the end of the text, so "tru" compares unequal without reading past it.
    // "truex" matches here and fails later, when the caller meets the x.
    bool literal (const char* word)
    {
        const auto n = std::strlen (word);
        if (text.substr (at, n) != word)
            return false;
        at += n;
        return true;
    }
    bool digits()
    {
        const auto start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at > start;
    }

    // The depth limit bounds the recursion: 65 nested arrays sit at depths 0 to 64 and pass, a
    // 66th is refused.
    bool value (int depth)
    {
        if (depth > 64)
            return false;
        skipSpace();
        if (at >= text.size())
            return false;
        switch (text[at])
        {
            case '{':
            {
                ++at;
                if (take ('}'))
                    return true;
                // A comma leads back to another full member, so {"a":1,} fails because string
                // finds a brace where a quote must be.
                do
                {
                    skipSpace();
                    if (! string() || ! take (':') || ! value (depth + 1))
                        return false;
                } while (take (','));
                return take ('}');
            }
            case '[':
            {
                ++at;
                if (take (']'))
                    return true;
                do
                    if (! value (depth + 1))
                        return false;
                while (take (','));
                return take (']');
            }
            case '"': return string();
            case 't': return literal ("true");
            case 'f': return literal ("false");
            case 'n': return literal ("null");
            default: return number();
        }
    }

    bool number()
    {
        if (at < text.size() && text[at] == '-')
            ++at;
        // A leading 0 ends the whole part: in 01 the 1 stays unread and the caller refuses it.
        if (at < text.size() && text[at] == '0')
            ++at;
        else if (! digits())
            return false;
        // The comma operator steps past the dot before digits looks, so "1." is refused for having
        // no digit after it.
        if (at < text.size() && text[at] == '.' && (++at, ! digits()))
            return false;
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
        {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-'))
                ++at;
            if (! digits())
                return false;
        }
        return true;
    }

    // Expects the cursor on the opening quote and skips no white space itself; its callers have
    // done that.
    bool string()
    {
        if (at >= text.size() || text[at] != '"')
            return false;
        for (++at; at < text.size(); ++at)
        {
            const auto c = (unsigned char) text[at];
            if (c == '"')
                return ++at, true;
            if (c < 0x20 || c >= 0x7f)
                return false;
            if (c != '\\')
                continue;
            // Steps onto the escaped character, so that an escaped quote does not end the string
            // and an escaped backslash does not start another escape.
            if (++at >= text.size())
                return false;
            if (text[at] == 'u')
            {
                // strchr also finds the terminating zero of its list, so a zero byte in the text
                // would match without the separate test.
                for (int i = 0; i < 4; ++i)
                    if (++at >= text.size() || std::strchr ("0123456789abcdefABCDEF", text[at]) == nullptr || text[at] == 0)
                        return false;
            }
            else if (std::strchr ("\"\\/bfnrt", text[at]) == nullptr || text[at] == 0)
                return false;
        }
        return false;
    }
};
} // namespace tavo::fuzzing
