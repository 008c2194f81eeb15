#include "service/JsonRpc.h"

#include <cstring>

namespace tavo::service::rpc
{
namespace
{
    /** The deepest nesting of arrays and objects, outside strings; stops counting past the cap.
        Strings are read as the JSON library reads them, which also takes them in single quotes:
        a '"' inside one must not hide the brackets after it. */
    int nestingOf (const char* data, size_t size)
    {
        int depth = 0, deepest = 0;
        char quote = 0; // the quote the string being read began with; 0 outside strings
        bool escaped = false;
        for (size_t i = 0; i < size && deepest <= maxNesting; ++i)
        {
            const char c = data[i];
            if (quote != 0)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[' || c == '{')
                deepest = std::max (deepest, ++depth);
            else if (c == ']' || c == '}')
                --depth;
        }
        return deepest;
    }

    Parsed failure (int code, const juce::String& message, const juce::var& id = {})
    {
        Parsed p;
        p.code = code;
        p.message = message;
        p.id = id;
        return p;
    }

    /** The message as one line of JSON. The JSON library writes the bell character as \a, which
        is not JSON: a strict client would refuse the whole line, so it goes out as \u0007. */
    std::string line (const juce::var& message)
    {
        auto text = juce::JSON::toString (message, true).toStdString();
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '\\')
            {
                if (text[i + 1] == 'a')
                    text.replace (i, 2, "\\u0007");
                ++i; // past the escaped character (a backslash is written as two)
            }
        return text + "\n";
    }

    juce::var envelope()
    {
        auto o = object();
        return with (o, "jsonrpc", "2.0");
    }
} // namespace

Parsed parseLine (const char* data, size_t size)
{
    if (size > maxLineBytes)
        return failure (lineTooLong, "the line is longer than " + juce::String ((int) maxLineBytes) + " bytes");
    // JSON has no raw NUL; the UTF-8 check and the JSON library would stop at one and run what
    // came before it.
    if (std::memchr (data, 0, size) != nullptr)
        return failure (parseError, "the line holds a NUL byte, which is not JSON");
    if (! juce::CharPointer_UTF8::isValidString (data, (int) size))
        return failure (parseError, "the line is not UTF-8");
    if (nestingOf (data, size) > maxNesting)
        return failure (parseError, "arrays and objects nest deeper than " + juce::String (maxNesting));

    const auto text = juce::String::fromUTF8 (data, (int) size);
    juce::var message;
    if (const auto result = juce::JSON::parse (text, message); result.failed() || message.isVoid())
    {
        // JSON, but not an object or array (a number, a string): not a request.
        if (! text.trimStart().startsWithChar ('{') && ! text.trimStart().startsWithChar ('[') && ! juce::JSON::fromString (text).isVoid())
            return failure (invalidRequest, "a request is a JSON object");
        return failure (parseError, "not JSON: " + (result.failed() ? result.getErrorMessage() : juce::String ("empty line")));
    }

    if (message.isArray())
        return failure (invalidRequest, "batches are not supported: send one request per line");
    auto* object = message.getDynamicObject();
    if (object == nullptr)
        return failure (invalidRequest, "a request is a JSON object");

    // JSON's null reads as a void var, as does a missing id: hasId tells them apart.
    const bool hasId = object->hasProperty ("id");
    const auto id = object->getProperty ("id");
    if (hasId && ! (id.isVoid() || id.isString() || id.isInt() || id.isInt64() || id.isDouble()))
        return failure (invalidRequest, "id is a number, a string or null");
    const auto answerId = id;

    if (object->getProperty ("jsonrpc") != juce::var ("2.0"))
        return failure (invalidRequest, "\"jsonrpc\": \"2.0\" is missing", answerId);
    const auto method = object->getProperty ("method");
    if (! method.isString() || method.toString().isEmpty())
        return failure (invalidRequest, "method is missing or not a string", answerId);
    const auto params = object->getProperty ("params");
    if (! params.isVoid() && params.getDynamicObject() == nullptr)
        return failure (invalidParams, "params is an object (by name)", answerId);

    Parsed p;
    p.request = Request { id, hasId, method.toString(), params };
    return p;
}

std::string resultLine (const juce::var& id, const juce::var& result)
{
    auto m = envelope();
    with (m, "id", id);
    return line (with (m, "result", result));
}

std::string errorLine (const juce::var& id, int code, const juce::String& message, const juce::var& data)
{
    auto e = object();
    with (e, "code", code);
    with (e, "message", message);
    if (! data.isVoid())
        with (e, "data", data);
    auto m = envelope();
    with (m, "id", id);
    return line (with (m, "error", e));
}

std::string notificationLine (const juce::String& method, const juce::var& params)
{
    auto m = envelope();
    with (m, "method", method);
    return line (with (m, "params", params));
}
} // namespace tavo::service::rpc
