#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tavo::service { class ControlService; }

namespace tavo::remote
{
/** Where the web remote listens and what it asks of a browser. */
struct WebRemoteConfig
{
    juce::String address = "127.0.0.1";
    int port = 0; // 0: any free port (port() says which)
    /** Required of every request and WebSocket when not empty; a non-loopback address needs one. */
    juce::String token;
};

/** The web remote: serves the mixer page and its files over HTTP, and the control protocol over
    a WebSocket (/ws), each WebSocket one client of the control service, as tavoctl is. The
    network runs on a thread of its own; every line reaches the service on the message thread,
    where the converters live, and the service's answers go back without waiting: a browser that
    does not read what it is sent is dropped. Bounded everywhere: request headers and bodies,
    WebSocket messages, connections (the excess is refused), per-client queues. */
class WebRemote
{
public:
    static constexpr size_t maxHeaderBytes = 8 * 1024;
    static constexpr size_t maxBodyBytes = 4 * 1024;
    static constexpr size_t maxMessageBytes = 64 * 1024; // one line of the control protocol
    static constexpr int maxConnections = 32;
    static constexpr int requestTimeoutSeconds = 10;

    WebRemote (service::ControlService& service, WebRemoteConfig config);
    ~WebRemote();

    /** Starts listening. Empty when it does, else why not (a non-loopback address without a
        token, an address that is not one, a port in use). */
    juce::String start();

    /** The port listened on, 0 before start(). */
    int port() const;
    /** The page's address, with the token when there is one. */
    juce::String url() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (WebRemote)
};
} // namespace tavo::remote
