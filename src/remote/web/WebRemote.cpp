// The web remote's two sides meeting: the network thread accepts and serves connections, the
// message thread makes each WebSocket a client of the control service.
#include "remote/web/WebRemote.h"

#include "log/ProgramLog.h"
#include "remote/web/WebServer.h"
#include "service/ClientTransport.h"
#include "service/ControlService.h"

#include <juce_events/juce_events.h>

#include <map>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace tavo::remote
{
using namespace web;

// Hands an event to the message thread. It is in the inbox before the descriptor is written, so
// the woken reader finds it. The result of the write can be ignored: it would block only with the
// counter at its maximum, and then the descriptor is readable already.
void web::Server::post (Event event)
{
    {
        const std::scoped_lock guard (inboxLock);
        inbox.push_back (std::move (event));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
}

// The counter is reset before the inbox is emptied. An event posted in between is taken now and
// causes one needless wake; in the other order its wake could be swallowed while the event stayed
// behind.
std::deque<Event> web::Server::takeEvents()
{
    uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read (wakeFd, &count, sizeof (count));
    const std::scoped_lock guard (inboxLock);
    return std::exchange (inbox, {});
}

namespace
{
    /** A WebSocket as the control service sees a client. */
    class WebSocketTransport final : public service::ClientTransport
    {
    public:
        // Sharing ownership keeps the session's object valid for as long as the service holds the
        // transport, even after the connection has ended.
        explicit WebSocketTransport (std::shared_ptr<WebSocketSession> s) : session (std::move (s)) {}
        void deliver (const std::string& line) override { session->deliver (line); }
        size_t queuedBytes() const override { return session->queuedBytes(); }
        void close() override { session->close(); }

    private:
        std::shared_ptr<WebSocketSession> session;
    };

    /** A token a URL and a cookie carry as it is. */
    bool isPlainToken (const juce::String& token)
    {
        // The token is put into the URL and the cookie without escaping, where a character such as
        // ";" or "&" would cut it short. An empty token passes; whether one is required is decided
        // in start.
        return token.length() <= 256 && token.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    }
} // namespace

// Holds what both threads work with. The network thread runs io, and with it the acceptor and the
// sessions; the message thread runs handleEvents and calls the service. Events cross from one to
// the other through the server's inbox.
struct WebRemote::Impl
{
    Impl (service::ControlService& s, WebRemoteConfig c)
        : service (s), server (std::make_shared<Server> (io, std::move (c)))
    {
    }

    // The order matters. The callback goes first, so handleEvents can't run on a half-dismantled
    // object, and the service lets its clients go. Then the network thread is stopped and joined,
    // and only after that are the acceptor and the descriptor touched, since that thread uses
    // both. Emptying the inbox releases the sessions its events hold.
    ~Impl()
    {
        if (server->wakeFd >= 0)
            juce::LinuxEventLoop::unregisterFdCallback (server->wakeFd);
        for (const auto& [id, session] : clients)
            service.disconnected (id);
        clients.clear();
        io.stop();
        if (thread.joinable())
            thread.join();
        server->acceptor.reset();
        server->takeEvents();
        if (server->wakeFd >= 0)
            ::close (server->wakeFd);
        server.reset(); // the sessions, and the last of the server, go with the context
    }

    void accept()
    {
        // One accept is pending at a time and each handler starts the next. The bare this is valid
        // because the destructor joins the thread before the object goes; an aborted accept ends
        // the chain.
        server->acceptor->async_accept ([this] (beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted)
                return;
            if (! ec)
            {
                beast::error_code ignored;
                // Sends small messages at once instead of holding them back to be joined with
                // later ones.
                socket.set_option (tcp::no_delay (true), ignored);
                if (server->connections >= maxConnections)
                    refuse (std::move (socket));
                else
                    serveHttp (ConnectionSlot (server), std::move (socket));
            }
            accept();
        });
    }

    void refuse (tcp::socket socket)
    {
        // One short answer the socket takes at once, then closed: a client learns why.
        static constexpr char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\nRetry-After: 5\r\n\r\n";
        beast::error_code ignored;
        // Non-blocking, because this runs on the network thread, where one slow peer would hold up
        // all the other connections.
        socket.non_blocking (true, ignored);
        // The array's terminating zero is not part of the answer, hence the length less one.
        socket.write_some (net::buffer (busy, sizeof (busy) - 1), ignored);
        socket.shutdown (tcp::socket::shutdown_both, ignored);
        socket.close (ignored);
        // Tests the count before the increment, so the 1st, 101st and 201st refusals are logged
        // and a flood of connections does not fill the log.
        if (refusedConnections++ % 100 == 0)
            logLine ("Web remote: refused a connection, " + juce::String (maxConnections) + " are open (" + juce::String (refusedConnections) + " refused so far)");
    }

    /** The message thread: what the network thread reported since the last time. */
    void handleEvents()
    {
        for (auto& event : server->takeEvents())
        {
            auto& session = *event.session;
            switch (event.kind)
            {
                case Event::opened:
                    // An id of 0 means the service took no client. Such a session is not entered
                    // in the map, and its messages are dropped below.
                    session.clientId = service.connect (std::make_unique<WebSocketTransport> (event.session));
                    if (session.clientId != 0)
                        clients[session.clientId] = event.session;
                    break;
                case Event::message:
                    // Messages may still be queued from a session the service has already let go.
                    if (session.clientId == 0 || ! service.isConnected (session.clientId))
                        break;
                    // A WebSocket message has no line end of its own, while the service is given
                    // lines.
                    event.text += '\n';
                    service.received (session.clientId, event.text.data(), event.text.size());
                    // Asked again because handling the message may have ended the client; only one
                    // still connected goes on.
                    if (service.isConnected (session.clientId))
                        session.resume();
                    break;
                case Event::closed:
                    if (session.clientId != 0)
                    {
                        service.disconnected (session.clientId);
                        clients.erase (session.clientId);
                    }
                    break;
            }
        }
        // Clients the service closed itself (a line too long, a slow reader) are let go too.
        for (auto it = clients.begin(); it != clients.end();)
            it = service.isConnected (it->first) ? std::next (it) : clients.erase (it);
    }

    service::ControlService& service;
    // Declared before the server, which is built with a reference to it, and therefore also
    // destroyed after it. The hint 1 says that a single thread runs it.
    net::io_context io { 1 };
    std::shared_ptr<Server> server;
    std::thread thread;
    std::map<int, std::shared_ptr<WebSocketSession>> clients; // the message thread's
    int boundPort = 0;
    std::atomic<int> refusedConnections { 0 };
};

WebRemote::WebRemote (service::ControlService& service, WebRemoteConfig config)
    : impl (std::make_unique<Impl> (service, std::move (config)))
{
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
WebRemote::~WebRemote() = default;

// Returns an empty text on success, otherwise the reason. The settings are checked and the port is
// bound on the calling thread, so those failures reach the caller directly; the network thread
// starts only when all of that has worked.
juce::String WebRemote::start()
{
    const auto& config = impl->server->config;
    if (! access::isLoopback (config.address) && config.token.isEmpty())
        return "a token is needed to listen on " + config.address + ", which is not loopback";
    if (! isPlainToken (config.token))
        return "a token is at most 256 letters, digits and - . _ ~";
    if (config.port < 0 || config.port > 65535)
        return "no port " + juce::String (config.port);

    beast::error_code ec;
    auto name = config.address.trim();
    if (name == "localhost")
        name = "127.0.0.1";
    // The parser takes IPv6 addresses without brackets: "[::1]" becomes "::1".
    name = name.removeCharacters ("[]");
    const auto address = net::ip::make_address (name.toStdString(), ec);
    if (ec)
        return "\"" + config.address + "\" is not an address to listen on";

    auto& acceptor = impl->server->acceptor.emplace (impl->io);
    const tcp::endpoint endpoint (address, (unsigned short) config.port);
    acceptor.open (endpoint.protocol(), ec);
    // Each step runs only if the one before succeeded, so ec still holds the first failure at the
    // end. Reusing the address lets a restarted program bind while old connections on the port are
    // still timing out.
    if (! ec)
        acceptor.set_option (net::socket_base::reuse_address (true), ec);
    if (! ec)
        acceptor.bind (endpoint, ec);
    if (! ec)
        acceptor.listen (net::socket_base::max_listen_connections, ec); // the excess is accepted to be told so
    if (ec)
    {
        impl->server->acceptor.reset();
        return "cannot listen on " + config.address + " port " + juce::String (config.port) + ": " + juce::String (ec.message());
    }
    // Read back from the socket, because with port 0 in the settings the system picks a free one.
    impl->boundPort = acceptor.local_endpoint().port();

    // Non-blocking, so that takeEvents does not hang the message thread when the counter is zero.
    impl->server->wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    juce::LinuxEventLoop::registerFdCallback (impl->server->wakeFd, [this] (int) { impl->handleEvents(); });
    // The first accept is queued before the thread starts, since run returns at once when the
    // context has no work.
    impl->accept();
    impl->thread = std::thread ([this] { impl->io.run(); });
    auto shown = url();
    if (config.token.isNotEmpty())
        shown = shown.replace (config.token, "<token>"); // the log is no place for it
    logLine ("Web remote: serving the mixer page at " + shown);
    return {};
}

int WebRemote::port() const
{
    return impl->boundPort;
}

juce::String WebRemote::url() const
{
    const auto& config = impl->server->config;
    auto host = config.address.trim();
    if (host.containsChar (':') && ! host.startsWithChar ('['))
        host = "[" + host + "]";
    return "http://" + host + ":" + juce::String (impl->boundPort) + "/" + (config.token.isNotEmpty() ? "?token=" + config.token : juce::String());
}
} // namespace tavo::remote
