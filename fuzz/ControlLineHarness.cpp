#include "ControlLineHarness.h"
#include "StrictJson.h"

#include "devices/manager/DeviceManager.h"
#include "platform/MillisecondClock.h"
#include "service/ControlService.h"
#include "service/JsonRpc.h"
#include "support/SimulatedLinks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavo::fuzzing
{
namespace
{
/** The plan's random numbers: xorshift, so that a corpus file always plays the same way. */
struct Plan
{
    explicit Plan (uint32_t seed) : state (seed == 0 ? 0x9E3779B9u : seed) {}

    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    uint32_t state;
};

struct Host : DeviceManagerHost
{
    juce::uint8 mask = 0x02; // the PCIe link only
    juce::uint8 getValidConnections() override { return mask; }
    void setValidConnections (juce::uint8 m) override { mask = m; }
    juce::String getTcpipAddress() override { return {}; }
    void setNumConnections (juce::uint8) override {}
    void setConnectionRecord (int, const ConnectionRecord&) override {}
    bool isShowingAnalyserPage() override { return false; }
    bool isMinimised() override { return false; }
    void refreshMainComponent() override {}
};

/** Methods that only read or arrange what the client is sent: none of them may write. */
bool onlyReads (const juce::String& method)
{
    static const std::set<juce::String> reading { "version", "list", "get", "subscribe", "unsubscribe", "meters", "show" };
    return reading.count (method) != 0;
}

/** A message the service sent (strict JSON already), judged: an answer (id, and a result or an error with a numeric
    code and a message) or a notification (method and params, no id). */
bool wellFormed (const juce::var& m, bool& isAnswer)
{
    if (! m.isObject() || m["jsonrpc"] != juce::var ("2.0"))
        return false;
    isAnswer = m.hasProperty ("id");
    if (! isAnswer)
        return m["method"].isString() && m.hasProperty ("params");
    const bool hasResult = m.hasProperty ("result"), hasError = m.hasProperty ("error");
    if (hasResult == hasError)
        return false;
    if (hasResult)
        return true;
    const auto& e = m["error"];
    return e["code"].isInt() && e["message"].isString() && e["message"].toString().isNotEmpty();
}

/** How deep arrays and objects nest in a parsed value (a bare number or text: 0); counting
    stops a little past the cap. */
int depthOf (const juce::var& v, int limit = service::rpc::maxNesting + 2)
{
    if (limit <= 0)
        return 0;
    int deepest = 0;
    if (auto* array = v.getArray())
        for (const auto& item : *array)
            deepest = std::max (deepest, depthOf (item, limit - 1));
    else if (auto* object = v.getDynamicObject())
        for (const auto& property : object->getProperties())
            deepest = std::max (deepest, depthOf (property.value, limit - 1));
    else
        return 0;
    return deepest + 1;
}

/** The known error codes: a parse that fails gives one of these and a message. */
bool knownParseError (int code)
{
    using namespace service::rpc;
    return code == parseError || code == invalidRequest || code == invalidParams || code == lineTooLong;
}

/** The client end: a Unix socket connected to the service, never blocking. */
struct Peer
{
    explicit Peer (const juce::File& socket)
    {
        fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, socket.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        connected = fd >= 0 && ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }
    ~Peer() { hangUp(); }

    void hangUp()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    /** Sends what the socket takes now; the number of bytes taken. */
    size_t sendSome (const uint8_t* bytes, size_t size)
    {
        const auto n = ::send (fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        return n > 0 ? (size_t) n : 0;
    }

    /** Takes what arrived and judges every whole line; false when a line is not well formed. */
    bool receive()
    {
        char buffer[65536];
        for (;;)
        {
            const auto n = ::recv (fd, buffer, sizeof (buffer), MSG_DONTWAIT);
            if (n <= 0)
                break;
            input.append (buffer, (size_t) n);
        }
        bool ok = true;
        for (size_t end; (end = input.find ('\n')) != std::string::npos;)
        {
            bool isAnswer = false;
            ok = ok && StrictJson::isValid (std::string_view (input.data(), end))
                 && wellFormed (juce::JSON::parse (juce::String::fromUTF8 (input.data(), (int) end)), isAnswer);
            answers += isAnswer ? 1 : 0;
            input.erase (0, end + 1);
        }
        return ok;
    }

    int fd = -1;
    bool connected = false;
    std::string input;
    int answers = 0;
};

/** The device manager with its simulated converter and the control service on it, made at the
    first input and kept: each input is one new client. Moved on by hand, 16 ms a tick. */
struct ControlLineEnvironment
{
    ControlLineEnvironment()
    {
        links.pcie = { &simulated };
        manager = std::make_unique<DeviceManager> (links, host);
        manager->buildDeviceList();
        tick (20); // the converter found and read
        auto claim = service::ControlEndpoint::claim (service::controlFolder());
        if (claim.outcome == service::ControlEndpoint::Outcome::listening)
            service = std::make_unique<service::ControlService> (std::move (claim.endpoint), *manager, service::ServiceOptions {});
    }

    ~ControlLineEnvironment()
    {
        service.reset();
        manager.reset();
    }

    void tick (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            clock.advance (16);
            links.pump();
            manager->timerTick();
            if (service != nullptr)
            {
                service->pump();
                service->tick();
            }
        }
    }

    ManualClock clock { 100000, 1 };
    ScopedMillisecondClock scopedClock { clock };
    tavo::sim::SimulatedDevice simulated;
    simlinks::SimulatedLinkFactory links;
    Host host;
    std::unique_ptr<DeviceManager> manager;
    std::unique_ptr<service::ControlService> service;
};

std::unique_ptr<ControlLineEnvironment> environment;
} // namespace

void endControlLines()
{
    environment.reset();
}

bool runControlLines (const uint8_t* data, size_t size)
{
    if (size < 2)
        return true;

    Plan plan ((uint32_t) data[0] << 8 | data[1]);
    const uint8_t* stream = data + 2;
    const size_t length = size - 2;

    // The whole stream read as one line: a request, or an error the client can act on.
    bool ok = true;
    {
        const auto whole = service::rpc::parseLine (reinterpret_cast<const char*> (stream), length);
        // The request is the outer object: what it holds nests one less deep than the cap.
        if (whole.request)
            ok = whole.request->method.isNotEmpty() && (whole.request->params.isVoid() || whole.request->params.isObject())
                 && depthOf (whole.request->params) + 1 <= service::rpc::maxNesting && depthOf (whole.request->id) == 0;
        else
            ok = knownParseError (whole.code) && whole.message.isNotEmpty();
    }

    // The lines as the service splits them, parsed here too: may the client's lines write at all?
    // (A line the service runs is JSON, so it holds no raw NUL.)
    int lines = 0;
    bool asksForChange = false;
    for (size_t start = 0; start < length;)
    {
        const auto* newline = static_cast<const uint8_t*> (std::memchr (stream + start, '\n', length - start));
        if (newline == nullptr)
            break;
        size_t end = (size_t) (newline - stream), n = end - start;
        if (n > 0 && stream[start + n - 1] == '\r')
            --n;
        if (n > 0)
        {
            ++lines;
            const auto* line = reinterpret_cast<const char*> (stream + start);
            const auto parsed = service::rpc::parseLine (line, n);
            asksForChange = asksForChange || (parsed.request && ! onlyReads (parsed.request->method));
            // A raw NUL is never JSON: such a line is refused whole, not run up to the NUL.
            ok = ok && ! (parsed.request && std::memchr (line, 0, n) != nullptr);
        }
        start = end + 1;
    }

    if (environment == nullptr)
        environment = std::make_unique<ControlLineEnvironment>();
    auto& env = *environment;
    if (env.service == nullptr)
        return false;
    auto& service = *env.service;
    env.simulated.getWireRecord().clear();

    {
        Peer peer (service.socketPath());
        if (! peer.connected)
            return false;

        size_t position = 0;
        for (int round = 0; position < length && round < 4096; ++round)
        {
            const uint32_t r = plan.next();
            const size_t chunk = std::min<size_t> (1 + r % 3000, length - position);
            // What the socket does not take now waits for the service to read.
            for (size_t sent = 0, tries = 0; sent < chunk && tries < 64; ++tries)
            {
                sent += peer.sendSome (stream + position + sent, chunk - sent);
                service.pump();
            }
            position += chunk;

            switch ((r >> 16) & 15)
            {
                case 0: env.clock.advance (4000 + plan.next() % 8000); break; // up to and past the idle limit
                case 1: env.tick (1 + (int) (plan.next() % 80)); break;        // meter frames, read-backs
                case 2: break;                                                 // no read this round
                default: env.tick (1); break;
            }
            if (((r >> 16) & 15) != 2)
                ok = peer.receive() && ok;
        }

        switch (plan.next() % 3)
        {
            case 0: ::shutdown (peer.fd, SHUT_WR); break; // sent all: answered, then closed
            case 1: break;                               // stays, idle
            default: peer.hangUp(); break;               // gone mid-request
        }
        env.tick (5); // the read-backs answered
        if (peer.fd >= 0)
            ok = peer.receive() && ok;
        ok = ok && peer.answers <= lines + 1;
    }

    // The converter heard writes only when a line asked for a change (register 27 is the
    // manager's host mode).
    for (const auto& heard : simlinks::heard (env.simulated))
        if (heard.startsWith ("write") && ! heard.startsWith ("write 27 "))
            ok = ok && asksForChange;

    // The gone client is no longer held, and the service still serves.
    for (int i = 0; i < 250 && service.clientCount() > 0; ++i)
        env.tick (1);
    ok = ok && service.clientCount() == 0;
    {
        Peer probe (service.socketPath());
        const std::string version = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"version\"}\n";
        ok = ok && probe.connected && probe.sendSome (reinterpret_cast<const uint8_t*> (version.data()), version.size()) == version.size();
        for (int i = 0; i < 20 && probe.answers == 0; ++i)
        {
            env.tick (1);
            ok = probe.receive() && ok;
        }
        ok = ok && probe.answers == 1;
    }
    for (int i = 0; i < 20 && service.clientCount() > 0; ++i)
        env.tick (1);
    return ok;
}
} // namespace tavo::fuzzing
