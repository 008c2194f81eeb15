// One HTTP connection of the web remote: the page's files to a browser that may have them, the
// upgrade to a WebSocket, and a short clear answer to any request it refuses.
#include "remote/web/WebFiles.h"
#include "remote/web/WebServer.h"

#include <array>

namespace tavo::remote::web
{
namespace
{
    // A string_view has no terminating zero, so the length has to go along with the pointer.
    juce::String text (beast::string_view s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }

    // Serves one connection as a chain of asynchronous steps: readRequest, onRead, handle, write,
    // then either readRequest again or shutDown and drain. Each pending operation holds a
    // shared_ptr to the session, and when the last handler ends without starting another, the
    // session is destroyed. Only one step is pending at a time, so the members need no lock.
    class HttpSession : public std::enable_shared_from_this<HttpSession>
    {
    public:
        HttpSession (ConnectionSlot s, tcp::socket socket)
            : slot (std::move (s)), stream (std::move (socket))
        {
            // The address is read once, while the socket is fresh, because the token limiter
            // counts by it. Peers whose address can't be read all share the entry "?".
            beast::error_code ec;
            const auto remote = stream.socket().remote_endpoint (ec);
            peer = ec ? std::string ("?") : remote.address().to_string();
        }

        // Kept apart from the constructor because shared_from_this works only once a shared_ptr
        // owns the session.
        void run() { readRequest(); }

    private:
        void readRequest()
        {
            // A Beast parser takes a single message, so each request on a kept-alive connection
            // gets a new one. The buffer stays, since it may already hold the start of the next
            // request.
            parser.emplace();
            parser->header_limit ((std::uint32_t) WebRemote::maxHeaderBytes);
            parser->body_limit (WebRemote::maxBodyBytes);
            // The deadline covers the whole read, including the idle wait for a next request on an
            // open connection.
            stream.expires_after (std::chrono::seconds (WebRemote::requestTimeoutSeconds));
            http::async_read (stream, buffer, *parser, [self = shared_from_this()] (beast::error_code ec, std::size_t) { self->onRead (ec); });
        }

        void onRead (beast::error_code ec)
        {
            if (ec == http::error::header_limit)
                return refuse (http::status::request_header_fields_too_large, "The request's header is over " + std::to_string (WebRemote::maxHeaderBytes) + " bytes.");
            if (ec == http::error::body_limit)
                return refuse (http::status::payload_too_large, "The request's body is over " + std::to_string (WebRemote::maxBodyBytes) + " bytes.");
            // Errors from outside the HTTP parser's category, such as a timeout or a reset, end
            // the connection without an answer. What remains after this test is a request that
            // arrived but is malformed, and that gets a 400.
            if (ec == http::error::end_of_stream || ec == http::error::partial_message
                || (ec && ec.category() != http::make_error_code (http::error::bad_target).category()))
                return shutDown(); // gone, timed out, or cut off mid-request
            if (ec)
                return refuse (http::status::bad_request, "The request could not be read.");
            handle (parser->release());
        }

        // The order of the checks matters: host or token first, then the upgrade, then method and
        // path. A WebSocket therefore passes the same token check as a file, and a request without
        // the token can't learn which paths exist.
        void handle (http::request<http::string_body> request)
        {
            const auto host = text (request[http::field::host]);
            // A listener without a token answers only requests to a loopback name: a page on
            // another name resolving to this machine (DNS rebinding) gets nothing.
            if (! slot->tokenRequired() && ! access::isLoopbackHost (host))
                return refuse (http::status::forbidden, "This address serves only requests to localhost.");

            bool tokenGiven = false;
            if (slot->tokenRequired())
            {
                // Asked before the token is compared, so a blocked address is refused even when it
                // now sends the right one.
                if (! slot->limiter.mayTry (peer))
                    return refuse (http::status::too_many_requests, "Too many wrong tokens; try again later.");
                const auto token = access::tokenOf (text (request.target()), text (request[http::field::cookie]));
                if (! access::sameToken (token, slot->config.token))
                {
                    if (token.isNotEmpty()) // a guess; a request without one is only refused
                        slot->limiter.failed (peer);
                    return refuse (http::status::forbidden, "Open the address with the token Tavo Remote shows.");
                }
                tokenGiven = true;
            }

            const auto path = access::pathOf (text (request.target()));
            if (websocket::is_upgrade (request))
            {
                if (path != "/ws")
                    return refuse (http::status::not_found, "No WebSocket here.");
                // Indexing a missing field gives an empty text, the same as an empty header, so
                // presence is looked up separately.
                const bool hasOrigin = request.find (http::field::origin) != request.end();
                if (! access::isSameOrigin (text (request[http::field::origin]), hasOrigin, host))
                    return refuse (http::status::forbidden, "A page of another site may not use this remote.");
                // The slot and the stream move to the WebSocket session. Nothing here may use them
                // afterwards, so the function returns without starting another read, and this
                // object goes away with the handler that called it.
                auto ws = std::make_shared<WebSocketSession> (std::move (slot), std::move (stream), peer);
                ws->accept (std::move (request));
                return;
            }

            if (request.method() != http::verb::get && request.method() != http::verb::head)
                return refuse (http::status::method_not_allowed, "Only GET and HEAD.");
            const auto file = webFile (path);
            if (! file)
                return refuse (http::status::not_found, "Not found.");

            // Clears the fields and body left from the previous request on this connection.
            response = {};
            response.result (http::status::ok);
            response.version (request.version());
            response.set (http::field::content_type, file->contentType);
            response.set (http::field::cache_control, "no-store");
            response.set ("X-Content-Type-Options", "nosniff");
            response.set ("Referrer-Policy", "no-referrer");
            response.set ("Content-Security-Policy", "default-src 'self'; connect-src 'self'; frame-ancestors 'none'");
            // The page is opened with the token in its address; the cookie then carries it on the
            // browser's later requests for scripts and the WebSocket, whose addresses need not
            // contain it. HttpOnly keeps it from the page's scripts, SameSite=Strict from requests
            // that other sites start.
            if (tokenGiven)
                response.set (http::field::set_cookie, "tavo_token=" + slot->config.token.toStdString() + "; Path=/; HttpOnly; SameSite=Strict");
            if (request.method() == http::verb::get)
                response.body().assign (file->data.data(), file->data.size());
            // Set from the file and not from the body, so that HEAD reports the same length as GET
            // while sending no data.
            response.content_length (file->data.size());
            response.keep_alive (request.keep_alive());
            write (! request.keep_alive());
        }

        // Ends the connection after the answer. That is needed after a header or body limit, where
        // the rest of the request is still unread and would be taken for the next one.
        void refuse (http::status status, const std::string& why)
        {
            response = {};
            response.result (status);
            response.version (11);
            response.set (http::field::content_type, "text/plain; charset=utf-8");
            response.set (http::field::cache_control, "no-store");
            response.body() = why + "\n";
            response.prepare_payload();
            response.keep_alive (false);
            write (true);
        }

        void write (bool thenClose)
        {
            stream.expires_after (std::chrono::seconds (WebRemote::requestTimeoutSeconds));
            // The write refers to the response until it completes, which is why the response is a
            // member and not a local variable.
            http::async_write (stream, response, [self = shared_from_this(), thenClose] (beast::error_code ec, std::size_t) {
                if (ec || thenClose)
                    return self->shutDown();
                self->readRequest();
            });
        }

        void shutDown()
        {
            // Sending side first, then what the client still sends is read and dropped for a
            // moment: a close with unread bytes would reset the connection and lose the answer.
            beast::error_code ignored;
            stream.socket().shutdown (tcp::socket::shutdown_send, ignored);
            // Set once for the whole drain and not renewed per read, so a client that keeps
            // sending is still cut off after two seconds.
            stream.expires_after (std::chrono::seconds (2));
            drain (0);
        }

        // Counts what was dropped and closes once it is over lingerBytes: 64 full reads of 4096
        // bytes make exactly 262144 and one more read is allowed, the 65th ends it. The client's
        // own close or the deadline shows up as an error and closes too.
        void drain (size_t taken)
        {
            if (taken > lingerBytes)
                return stream.close();
            stream.async_read_some (net::buffer (discard), [self = shared_from_this(), taken] (beast::error_code ec, std::size_t n) {
                if (ec)
                    return self->stream.close();
                self->drain (taken + n);
            });
        }

        static constexpr size_t lingerBytes = 256 * 1024;
        std::array<char, 4096> discard;

        ConnectionSlot slot;
        beast::tcp_stream stream;
        beast::flat_buffer buffer { WebRemote::maxHeaderBytes + WebRemote::maxBodyBytes };
        std::optional<http::request_parser<http::string_body>> parser;
        http::response<http::string_body> response;
        std::string peer;
    };
} // namespace

void serveHttp (ConnectionSlot slot, tcp::socket socket)
{
    // The local shared_ptr is gone when this returns; the handler of the first read keeps the
    // session alive.
    std::make_shared<HttpSession> (std::move (slot), std::move (socket))->run();
}
} // namespace tavo::remote::web
