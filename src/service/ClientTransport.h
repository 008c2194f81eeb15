#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace tavo::service
{
/** Where one client's lines come from and go to: the control socket, a WebSocket, a bridge
    inside this program. The service owns it while the client is connected and calls it on the
    message thread only; the lines the client sends reach ControlService::received(). */
class ClientTransport
{
public:
    virtual ~ClientTransport() = default;

    /** Takes one whole line (ending in '\n') to deliver, without waiting. */
    virtual void deliver (const std::string& line) = 0;

    /** Bytes taken and not yet delivered. A client whose queue would grow past
        ControlService::maxQueuedBytes is dropped. */
    virtual size_t queuedBytes() const = 0;

    /** The client is done: delivers what is queued if that takes no waiting, then ends the
        connection. Called once, just before the transport is destroyed; it does not call the
        service back. */
    virtual void close() = 0;
};
} // namespace tavo::service
