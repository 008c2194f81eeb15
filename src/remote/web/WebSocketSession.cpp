// A WebSocket of the web remote: control protocol lines in, one message each, read one at a time;
// the service's lines out through a counted queue; closed by either side or by its timeouts.
#include "remote/web/WebServer.h"

namespace tavo::remote::web
{
WebSocketSession::WebSocketSession (ConnectionSlot s, beast::tcp_stream stream, std::string peer)
    : slot (std::move (s)), ws (std::move (stream)), peerAddress (std::move (peer))
{
}

void WebSocketSession::accept (http::request<http::string_body> request)
{
    beast::get_lowest_layer (ws).expires_never(); // the WebSocket's own timeouts from here
    auto timeouts = websocket::stream_base::timeout::suggested (beast::role_type::server);
    timeouts.handshake_timeout = std::chrono::seconds (WebRemote::requestTimeoutSeconds);
    timeouts.idle_timeout = std::chrono::seconds (30); // a ping after half of it, closed after all
    timeouts.keep_alive_pings = true;
    ws.set_option (timeouts);
    ws.read_message_max (WebRemote::maxMessageBytes);
    ws.text (true);
    ws.async_accept (request, [self = shared_from_this()] (beast::error_code ec) {
        if (ec)
            return;
        self->slot->post ({ Event::opened, self, {} });
        self->readNext();
    });
}

void WebSocketSession::readNext()
{
    if (closing || finished)
        return;
    ws.async_read (buffer, [self = shared_from_this()] (beast::error_code ec, std::size_t) {
        if (ec)
            return self->finish();
        if (! self->ws.got_text())
        {
            // The protocol is text: a binary message ends the connection.
            self->closing = true;
            self->ws.async_close (websocket::close_code::unknown_data, [self] (beast::error_code) { self->finish(); });
            return;
        }
        auto message = beast::buffers_to_string (self->buffer.data());
        self->buffer.consume (self->buffer.size());
        self->slot->post ({ Event::message, self, std::move (message) });
    });
}

void WebSocketSession::resume()
{
    net::post (ws.get_executor(), [self = shared_from_this()] { self->readNext(); });
}

void WebSocketSession::deliver (const std::string& line)
{
    {
        const std::scoped_lock guard (outLock);
        const auto size = ! line.empty() && line.back() == '\n' ? line.size() - 1 : line.size();
        outbox.emplace_back (line, 0, size);
        queued += size;
    }
    net::post (ws.get_executor(), [self = shared_from_this()] { self->writeNext(); });
}

void WebSocketSession::writeNext()
{
    if (isWriting || finished || closing)
        return;
    {
        const std::scoped_lock guard (outLock);
        if (outbox.empty())
        {
            if (closeWanted)
                closeNow();
            return;
        }
        writing = std::move (outbox.front());
        outbox.pop_front();
    }
    isWriting = true;
    ws.async_write (net::buffer (writing), [self = shared_from_this()] (beast::error_code ec, std::size_t) {
        self->isWriting = false;
        self->queued -= self->writing.size();
        if (ec)
            return self->finish();
        self->writeNext();
    });
}

void WebSocketSession::close()
{
    net::post (ws.get_executor(), [self = shared_from_this()] {
        self->closeWanted = true;
        self->writeNext(); // the last lines first, then the close
    });
}

void WebSocketSession::closeNow()
{
    if (closing || finished)
        return;
    closing = true;
    ws.async_close (websocket::close_code::normal, [self = shared_from_this()] (beast::error_code) { self->finish(); });
}

void WebSocketSession::finish()
{
    if (finished)
        return;
    finished = true;
    beast::error_code ignored;
    beast::get_lowest_layer (ws).socket().close (ignored);
    slot->post ({ Event::closed, shared_from_this(), {} });
}
} // namespace tavo::remote::web
