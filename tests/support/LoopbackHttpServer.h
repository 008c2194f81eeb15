#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** A small HTTP/1.1 server on 127.0.0.1 and a free port, for the update checker's tests: each
    path answers with a fixed status and body, and every request is recorded. One connection at
    a time, closed after each answer. */
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Response
    {
        int status = 200;
        juce::MemoryBlock body;
        /** Declares the whole length but sends only the first half, then closes. */
        bool truncated = false;
    };

    struct Request
    {
        juce::String target;  // path and query, as sent
        juce::String headers; // the header lines
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    /** "http://127.0.0.1:port" */
    juce::String getBase() const { return "http://127.0.0.1:" + juce::String (port); }

    /** The answer for a path (without query); other paths answer 404. */
    void serve (const juce::String& path, Response response);
    void serve (const juce::String& path, const juce::String& text) { serve (path, Response { 200, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) }); }

    std::vector<Request> getRequests() const;

private:
    void run() override;
    void answer (juce::StreamingSocket& connection);

    juce::StreamingSocket listener;
    int port = 0;
    mutable juce::CriticalSection lock;
    std::map<juce::String, Response> responses;
    std::vector<Request> requests;
};
