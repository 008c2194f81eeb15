#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/** The control protocol's messages: JSON-RPC 2.0, one message per line. Reading is bounded: a
    line is at most maxLineBytes, arrays and objects nest at most maxNesting deep, and the text
    must be UTF-8; only then does the JSON library see it. */
namespace tavo::service::rpc
{
constexpr size_t maxLineBytes = 64 * 1024;
constexpr int maxNesting = 16;

/** The error codes: JSON-RPC's own, then this protocol's (documented in CONTROL-PROTOCOL.md). */
enum Code
{
    parseError = -32700,
    invalidRequest = -32600,
    methodNotFound = -32601,
    invalidParams = -32602,
    noConverter = -32001,   // no converter connected, or none with that serial number
    unknownValue = -32002,  // no value has that name, or this converter has not that value
    badValue = -32003,      // not a value of that name, or out of its range
    refused = -32004,       // the converter refused the change, or did not take it
    noAnswer = -32005,      // the converter did not answer the read-back in time, or went away
    notHere = -32006,       // the method needs something this program has not (a window)
    nothingToDo = -32020,   // undo or redo with no step to take back or do again
    tooManyClients = -32010,
    lineTooLong = -32011,
    idle = -32012,
    overloaded = -32013     // the client did not read what it was sent
};

struct Request
{
    juce::var id;          // a number, a string or null (void)
    bool hasId = false;    // false for a notification, which is not answered
    juce::String method;
    juce::var params;      // an object, or void
};

/** A line read: the request, or the error to answer (with the request's id when it had one). */
struct Parsed
{
    std::optional<Request> request;
    int code = 0;
    juce::String message;
    juce::var id;
};

Parsed parseLine (const char* data, size_t size);

/** Whole lines, each ending in '\n'. */
std::string resultLine (const juce::var& id, const juce::var& result);
std::string errorLine (const juce::var& id, int code, const juce::String& message, const juce::var& data = {});
std::string notificationLine (const juce::String& method, const juce::var& params);

/** A new JSON object to fill. */
inline juce::var object() { return juce::var (new juce::DynamicObject()); }
inline juce::var& with (juce::var& o, const juce::Identifier& name, const juce::var& value)
{
    o.getDynamicObject()->setProperty (name, value);
    return o;
}
} // namespace tavo::service::rpc
