// A client on a transport other than the socket (here one inside the test, as a WebSocket or an
// in-process bridge brings it): served like a socket client, with the same caps.
#include "ServiceFixture.h"

#include "service/ClientTransport.h"
#include "support/LogCapture.h"

namespace
{
/** What the service delivered, and whether it closed the transport. The test decides how much
    of the queue the far end has taken. */
struct Delivered
{
    std::vector<juce::var> lines;
    size_t unread = 0;  // bytes the far end has not taken
    bool holdsBack = false;
    bool closed = false, destroyed = false;
};

class InProcessTransport final : public tavo::service::ClientTransport
{
public:
    explicit InProcessTransport (std::shared_ptr<Delivered> into) : delivered (std::move (into)) {}
    ~InProcessTransport() override { delivered->destroyed = true; }

    void deliver (const std::string& line) override
    {
        EXPECT_FALSE (delivered->closed) << "nothing after close";
        EXPECT_EQ (line.back(), '\n');
        delivered->lines.push_back (juce::JSON::parse (juce::String::fromUTF8 (line.data(), (int) line.size())));
        if (delivered->holdsBack)
            delivered->unread += line.size();
    }
    size_t queuedBytes() const override { return delivered->unread; }
    void close() override { delivered->closed = true; }

private:
    std::shared_ptr<Delivered> delivered;
};

std::string request (int id, const juce::String& method, const juce::String& params = {})
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string (id) + ",\"method\":\"" + method.toStdString() + "\""
           + (params.isEmpty() ? std::string() : ",\"params\":" + params.toStdString()) + "}\n";
}
} // namespace

class TransportClientTest : public ServiceFixture
{
protected:
    std::pair<int, std::shared_ptr<Delivered>> attach()
    {
        auto delivered = std::make_shared<Delivered>();
        const int id = service->connect (std::make_unique<InProcessTransport> (delivered));
        return { id, delivered };
    }
};

TEST_F (TransportClientTest, ASetThroughAnotherTransportIsConfirmedAndHeardOnTheSocketWithItsClientId)
{
    start();
    auto watcher = connect();
    ASSERT_TRUE (call (*watcher, "subscribe")["result"].isObject());
    auto [id, delivered] = attach();
    ASSERT_NE (id, 0);

    // Split anywhere: a line is handled once it is whole.
    const auto line = request (7, "set", "{\"name\":\"Monitor Out L mute\",\"value\":\"on\"}");
    service->received (id, line.data(), 10);
    EXPECT_TRUE (delivered->lines.empty());
    service->received (id, line.data() + 10, line.size() - 10);
    for (int i = 0; i < 50 && delivered->lines.empty(); ++i)
        tick();
    ASSERT_EQ (delivered->lines.size(), 1u);
    EXPECT_EQ ((int) delivered->lines[0]["id"], 7);
    EXPECT_TRUE (delivered->lines[0]["result"].isObject()) << juce::JSON::toString (delivered->lines[0]);

    tick (2);
    watcher->receive();
    const auto changes = watcher->notifications ("changed");
    ASSERT_EQ (changes.size(), 1);
    EXPECT_EQ ((int) changes[0]["client"], id);

    // Its input ended: answered what it waits for, then closed and its transport destroyed.
    service->inputEnded (id);
    EXPECT_TRUE (delivered->closed);
    EXPECT_TRUE (delivered->destroyed);
    EXPECT_FALSE (service->isConnected (id));
    service->received (id, line.data(), line.size()); // a late message for a closed client is ignored
}

TEST_F (TransportClientTest, TheSameCapsHoldWhateverCarriesTheLines)
{
    start();
    LogCapture log;

    // A line over the cap: told so and closed.
    auto [longId, longLine] = attach();
    const std::string huge (tavo::service::rpc::maxLineBytes + 10, 'a');
    service->received (longId, huge.data(), huge.size());
    ASSERT_EQ (longLine->lines.size(), 1u);
    EXPECT_EQ ((int) longLine->lines[0]["error"]["code"], -32011);
    EXPECT_TRUE (longLine->destroyed);

    // A client that does not take what it is sent: dropped once its queue would pass the bound.
    auto [slowId, slow] = attach();
    slow->holdsBack = true;
    std::string requests;
    for (int i = 0; i < 200; ++i)
        requests += request (i, "get");
    service->received (slowId, requests.data(), requests.size());
    EXPECT_TRUE (slow->destroyed);
    EXPECT_LE (slow->unread, tavo::service::ControlService::maxQueuedBytes);
    EXPECT_TRUE (log.contains ("does not read what it is sent; it is dropped")) << log.text();

    // The count of clients is shared with the socket's.
    std::vector<std::unique_ptr<TestClient>> sockets;
    for (int i = 0; i < tavo::service::ControlService::maxClients; ++i)
        sockets.push_back (connect());
    tick (2);
    ASSERT_EQ (service->clientCount(), tavo::service::ControlService::maxClients);
    auto [refusedId, refused] = attach();
    EXPECT_EQ (refusedId, 0);
    ASSERT_EQ (refused->lines.size(), 1u);
    EXPECT_EQ ((int) refused->lines[0]["error"]["code"], -32010);
    EXPECT_TRUE (refused->closed);
    EXPECT_TRUE (refused->destroyed);
    sockets.clear();
    tick (2);

    // Silent for 10 s: closed, as a socket client is.
    auto [silentId, silent] = attach();
    tick (630);
    EXPECT_TRUE (silent->destroyed);
    EXPECT_EQ ((int) silent->lines.back()["error"]["code"], -32012);

    // A transport that lost its connection takes its client with it.
    auto [goneId, gone] = attach();
    service->disconnected (goneId);
    EXPECT_TRUE (gone->destroyed);
    EXPECT_EQ (service->clientCount(), 0);
}
