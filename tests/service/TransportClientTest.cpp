// A client on a transport other than the socket (here one inside the test, as a WebSocket or an
// in-process bridge brings it): served like a socket client, with the same caps.
#include "ServiceFixture.h"

#include "service/ClientTransport.h"
#include "support/LogCapture.h"

#include <functional>
#include <map>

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
    std::function<void()> whenDelivered; // a far end that answers at once, from inside deliver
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
        if (delivered->whenDelivered)
            delivered->whenDelivered();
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

TEST_F (TransportClientTest, SetsSentBackToBackAreEachJudgedByTheAnswerToTheirOwnRead)
{
    start();
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> sets; // name, value
    };
    const Case cases[] = {
        { "two values of one register", { { "Monitor Out L dim", "on" }, { "Monitor Out R dim", "on" } } },
        { "one value on, then off", { { "Monitor Out L mute", "on" }, { "Monitor Out L mute", "off" } } },
        { "one value written three times", { { "Monitor Out L dim", "off" }, { "Monitor Out L dim", "on" }, { "Monitor Out L dim", "off" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto [id, delivered] = attach();
        std::string lines;
        int n = 0;
        for (const auto& [name, value] : c.sets)
            lines += request (++n, "set", juce::String ("{\"name\":\"") + name + "\",\"value\":\"" + value + "\"}");
        service->received (id, lines.data(), lines.size()); // all in one read
        for (int i = 0; i < 100 && delivered->lines.size() < c.sets.size(); ++i)
            tick();
        ASSERT_EQ (delivered->lines.size(), c.sets.size());
        for (const auto& line : delivered->lines)
            EXPECT_TRUE (line["result"].isObject()) << juce::JSON::toString (line);
        std::map<juce::String, juce::String> last;
        for (const auto& [name, value] : c.sets)
            last[name] = value;
        for (const auto& [name, value] : last)
        {
            const auto ref = *tavo::values::find (name);
            EXPECT_EQ (tavo::values::text (ref, tavo::values::read (ref, device())), value) << name;
        }
        service->disconnected (id);
    }
}

TEST_F (TransportClientTest, AFarEndThatSendsItsNextSetFromInsideAnAnswerIsServedInTurn)
{
    start();
    auto [id, delivered] = attach();
    // Each answer brings the next set at once, from inside the service's sending of it.
    int sent = 1;
    delivered->whenDelivered = [&, clientId = id]
    {
        if (sent >= 6)
            return;
        ++sent;
        const auto line = request (sent, "set", "{\"name\":\"Monitor Out L mute\",\"value\":\"" + juce::String (sent % 2 == 0 ? "on" : "off") + "\"}");
        service->received (clientId, line.data(), line.size());
    };
    const auto first = request (1, "set", "{\"name\":\"Monitor Out L mute\",\"value\":\"off\"}");
    service->received (id, first.data(), first.size());
    for (int i = 0; i < 200 && delivered->lines.size() < 6; ++i)
        tick();
    ASSERT_EQ (delivered->lines.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ ((int) delivered->lines[i]["id"], (int) i + 1);
        EXPECT_TRUE (delivered->lines[i]["result"].isObject()) << juce::JSON::toString (delivered->lines[i]);
    }
    EXPECT_EQ (tavo::values::read (*tavo::values::find ("Monitor Out L mute"), device()).number, 1);
}
