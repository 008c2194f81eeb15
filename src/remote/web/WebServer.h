#pragma once

// The web remote's network side: the listening socket, HTTP sessions and WebSocket sessions, all
// on the server's one thread, and the queue of events they hand the message thread.
#include "remote/web/WebAccess.h"
#include "remote/web/WebRemote.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavo::remote::web
{
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

class WebSocketSession;

/** What the network thread tells the message thread about a WebSocket. */
struct Event
{
    enum Kind
    {
        opened,  // the handshake is done: a new client
        message, // one message; the session reads no more until the message thread resumes it
        closed   // the connection is gone
    };
    Kind kind;
    std::shared_ptr<WebSocketSession> session;
    std::string text;
};

/** Shared by the sessions (each holds it) and the message thread's side. */
struct Server
{
    Server (net::io_context& context, WebRemoteConfig c) : io (context), config (std::move (c)) {}

    net::io_context& io;
    const WebRemoteConfig config;
    std::optional<tcp::acceptor> acceptor;
    TokenLimiter limiter;
    std::atomic<int> connections { 0 };

    bool tokenRequired() const { return config.token.isNotEmpty(); }

    /** From the network thread: queued for the message thread, which the wake fd wakes. */
    void post (Event event);
    std::deque<Event> takeEvents();

    int wakeFd = -1;

private:
    std::mutex inboxLock;
    std::deque<Event> inbox;
};

/** One counted connection, from accept to the end of its session. */
class ConnectionSlot
{
public:
    explicit ConnectionSlot (std::shared_ptr<Server> s) : server (std::move (s)) { ++server->connections; }
    ~ConnectionSlot()
    {
        if (server != nullptr)
            --server->connections;
    }
    ConnectionSlot (ConnectionSlot&&) = default;
    ConnectionSlot& operator= (ConnectionSlot&&) = delete;
    Server& operator*() const { return *server; }
    Server* operator->() const { return server.get(); }

private:
    std::shared_ptr<Server> server;
};

/** Serves one HTTP connection: its requests one after the other, until it closes or asks for a
    WebSocket, which then takes the connection over. */
void serveHttp (ConnectionSlot slot, tcp::socket socket);

/** A WebSocket carrying control protocol lines, one message each. Reads one message at a time:
    the next only after the message thread has handled the last (resume()). What the message
    thread sends waits in a queue counted in queuedBytes(). */
class WebSocketSession : public std::enable_shared_from_this<WebSocketSession>
{
public:
    WebSocketSession (ConnectionSlot slot, beast::tcp_stream stream, std::string peer);

    /** Network thread: answers the upgrade request. */
    void accept (http::request<http::string_body> request);

    // From the message thread
    void deliver (const std::string& line);
    size_t queuedBytes() const noexcept { return queued; }
    void resume();
    void close();

    const std::string& peer() const noexcept { return peerAddress; }

    /** The control service's id of this client; the message thread's alone. */
    int clientId = 0;

private:
    void readNext();
    void writeNext();
    void closeNow();
    void finish();

    ConnectionSlot slot;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    std::string peerAddress;

    std::mutex outLock;
    std::deque<std::string> outbox;
    std::atomic<size_t> queued { 0 };
    // The network thread's alone:
    std::string writing;
    bool isWriting = false, closeWanted = false, closing = false, finished = false;
};
} // namespace tavo::remote::web
