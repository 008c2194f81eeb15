/*
 * Accepts connections on one background thread and answers them in turn. The test's thread shares
 * only the response map and the request list with it, both guarded by the lock. Each answer reads
 * a request head, records it, looks up the response by path, sends it and closes the connection.
 * The port is settled before the thread starts, so the base address stays the same afterwards.
 */
#include "support/LoopbackHttpServer.h"

#include <sys/socket.h>

namespace
{
// A client may hang up while the body is still going out: that must not raise SIGPIPE.
int sendSome (juce::StreamingSocket& connection, const char* data, size_t size)
{
    return (int) ::send (connection.getRawSocketHandle(), data, size, MSG_NOSIGNAL);
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer() : juce::Thread ("Loopback HTTP server")
{
    if (listener.createListener (0, "127.0.0.1"))
        port = listener.getBoundPort();
    startThread();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The flag goes up first, so run() sees it once its current wait of at most 100 ms ends.
    signalThreadShouldExit();
    listener.close();
    stopThread (5000);
}

void LoopbackHttpServer::serve (const juce::String& path, Response response)
{
    const juce::ScopedLock sl (lock);
    responses[path] = std::move (response);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::getRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests;
}

void LoopbackHttpServer::run()
{
    while (! threadShouldExit() && listener.isConnected())
    {
        if (listener.waitUntilReady (true, 100) != 1)
            continue;
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
        if (connection != nullptr)
            answer (*connection);
    }
}

void LoopbackHttpServer::answer (juce::StreamingSocket& connection)
{
    // The request head, up to the blank line; bounded in size and time.
    juce::MemoryOutputStream head;
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    // A head may arrive in several pieces. At the size or time limit the loop just ends, and what
    // came so far is parsed.
    while (! head.toString().contains ("\r\n\r\n") && head.getDataSize() < 16384
           && juce::Time::getMillisecondCounter() < deadline && ! threadShouldExit())
    {
        if (connection.waitUntilReady (true, 100) != 1)
            continue;
        char buffer[1024];
        const int n = connection.read (buffer, sizeof (buffer), false);
        if (n <= 0)
            return;
        head.write (buffer, (size_t) n);
    }

    const auto text = head.toString();
    const auto requestLine = text.upToFirstOccurrenceOf ("\r\n", false, false);
    // "GET /a?b=1 HTTP/1.1" gives target "/a?b=1" and path "/a".
    const auto target = requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    const auto path = target.upToFirstOccurrenceOf ("?", false, false);

    // Copy-constructed, never assigned: MemoryBlock's assignment passes a null pointer to memcpy
    // for an empty body, which the undefined-behaviour sanitizer rightly reports.
    const auto response = [&]
    {
        // Recorded before any byte is sent, so a client holding its answer finds the request
        // listed. The lock is released before sending, so a slow client does not hold up serve().
        const juce::ScopedLock sl (lock);
        requests.push_back ({ target, text.fromFirstOccurrenceOf ("\r\n", false, false) });
        const auto found = responses.find (path);
        return found != responses.end() ? found->second : Response { 404, {}, false };
    }();

    const auto size = response.body.getSize();
    juce::String reply;
    reply << "HTTP/1.1 " << response.status << (response.status == 200 ? " OK" : " Error") << "\r\n"
          << "Content-Length: " << (int) size << "\r\n"
          << "Connection: close\r\n\r\n";
    sendSome (connection, reply.toRawUTF8(), reply.getNumBytesAsUTF8());

    // With truncated set, a 5-byte body is declared as 5 but only 2 bytes go out.
    const auto toSend = response.truncated ? size / 2 : size;
    for (size_t sent = 0; sent < toSend && ! threadShouldExit();)
    {
        // A send may take fewer bytes than offered, so the offset advances by what was taken.
        const int n = sendSome (connection, static_cast<const char*> (response.body.getData()) + sent, juce::jmin ((size_t) 65536, toSend - sent));
        if (n <= 0)
            break;
        sent += (size_t) n;
    }
    connection.close();
}
