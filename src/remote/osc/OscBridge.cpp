/*
 * Connects OSC senders to the control service, as a client that speaks JSON-RPC. An OSC message
 * goes through receive() to a query, set, refresh or meters call, each of which sends requests;
 * the service's lines come back through Link into an inbox, from which drain() hands them to the
 * waiting answer or to changed() and metersFrame(). Those report to the senders heard lately or
 * subscribed. tick() has to be called regularly: it reconnects, forgets silent senders and renews
 * the list of converters that gives addresses their numbers.
 */
#include "remote/osc/OscBridge.h"

#include "remote/osc/OscAddresses.h"
#include "remote/osc/OscValueMessages.h"

#include "platform/MillisecondClock.h"
#include "service/ClientTransport.h"
#include "service/ControlService.h"

#include <cmath>

namespace tavo::osc
{
namespace
{
    constexpr size_t maxWaiting = 1024;  // requests the service has not answered yet
    constexpr float silenceDb = -144.0f; // a meter with no signal

    juce::DynamicObject::Ptr params() { return new juce::DynamicObject(); }

    /** The address of the output pair whose left side this path is ("output/monitor-l/volume"
        -> "output/monitor/volume"), which reports that side; empty for others. */
    juce::String pairPathOf (const juce::String& path)
    {
        // Only the left side gives a pair, so a change of both sides is reported once under the
        // pair's address. "monitor-r" and numbered outputs such as "record-01" give nothing.
        auto segments = juce::StringArray::fromTokens (path, "/", {});
        if (segments.size() < 3 || ! segments[1].endsWith ("-l"))
            return {};
        segments.set (1, segments[1].dropLastCharacters (2));
        const auto pair = segments.joinIntoString ("/");
        const auto sides = sidesOf (pair);
        // The shortened path counts only if sidesOf() splits it back into this very path.
        return sides && sides->first == path ? pair : juce::String();
    }
} // namespace

/** The bridge's connection to the service: lines come back through the bridge while it lives. */
struct OscBridge::Link : service::ClientTransport
{
    // The service owns the link, which can outlive the bridge. The weak pointer tells whether the
    // bridge may still be touched.
    Link (OscBridge& b) : bridge (b), alive (b.alive) {}

    void deliver (const std::string& line) override
    {
        if (! alive.expired())
            bridge.take (line);
    }
    // Lines go straight into the bridge's inbox, so none queue up here.
    size_t queuedBytes() const override { return 0; }
    void close() override
    {
        if (alive.expired())
            return;
        // With the id at 0, request() refuses at once and the destructor does not disconnect a
        // second time; the lost flag lets tick() connect again.
        bridge.clientId = 0;
        bridge.lost = true;
    }

    OscBridge& bridge;
    std::weak_ptr<bool> alive;
};

OscBridge::OscBridge (service::ControlService& s, Send sendMessage)
    : service (s), send (std::move (sendMessage))
{
    connect();
}

OscBridge::~OscBridge()
{
    // Comes before disconnecting, so whatever the service still sends or closes on the way is
    // dropped by the link.
    alive.reset();
    if (clientId != 0)
        service.disconnected (clientId);
}

void OscBridge::connect()
{
    // Forgets what belonged to the old connection: pending answers are dropped without being
    // called, and every converter is subscribed anew. Senders and the converter list stay, so
    // addresses keep their meaning. The asked rate of -1 equals no real rate, so the next meter
    // request is not taken for a repeat.
    lost = false;
    waiting.clear();
    subscribed.clear();
    meterConverter.clear();
    askedConverter.clear();
    meterRate = 0;
    askedRate = -1;
    clientId = service.connect (std::make_unique<Link> (*this), tavo::service::ClientReach::valuesOnly);
    lost = clientId == 0;
    // Also marks the time of the attempt, so that tick() leaves listEveryMs between tries when the
    // service refuses.
    listedAt = tavo::millisecondCounter();
    if (! lost)
        request ("list", nullptr, [this] (const juce::var& result, const juce::var&) { listed (result); });
}

// Calls the answer at once when the request cannot be sent, otherwise when a line with its id is
// handled. That can happen before this call returns, so callers must have their own state in order
// first.
void OscBridge::request (const juce::String& method, juce::DynamicObject::Ptr p, Answer then)
{
    if (clientId == 0)
        return then ({}, "the control service dropped OSC's connection; it comes back within a second");
    if (waiting.size() >= maxWaiting)
        return then ({}, "too many changes wait for the converter; try again");
    const int id = nextId++;
    // Stored before the line goes out, because drain() below may already find the answer in the
    // inbox.
    waiting[id] = std::move (then);
    auto* o = new juce::DynamicObject();
    o->setProperty ("jsonrpc", "2.0");
    o->setProperty ("id", id);
    o->setProperty ("method", method);
    if (p != nullptr)
        o->setProperty ("params", juce::var (p.get()));
    const auto line = juce::JSON::toString (juce::var (o), true).toStdString() + "\n";
    // While this count is above zero, take() only queues and drain() does nothing, so no answer is
    // handled inside the service's own work.
    ++inService;
    service.received (clientId, line.data(), line.size());
    --inService;
    drain();
}

void OscBridge::take (const std::string& line)
{
    // The service may be in the middle of its own work (answering a set as the converter
    // confirms it): what it says is handled once it is done, never inside it.
    inbox.push_back (line);
    // During a request, drain() follows at its end; a line that comes at any other time needs the
    // asynchronous update to get handled.
    if (inService == 0)
        triggerAsyncUpdate();
}

void OscBridge::drain()
{
    cancelPendingUpdate();
    while (inService == 0 && ! inbox.empty())
    {
        // Taken out of the inbox before it is handled: handling may send a request, which drains
        // again from here, and the same line must not be met twice.
        const auto line = std::move (inbox.front());
        inbox.pop_front();
        handle (juce::JSON::parse (juce::String::fromUTF8 (line.data(), (int) line.size())));
    }
}

void OscBridge::handle (const juce::var& message)
{
    const auto id = message.getProperty ("id", {});
    // A numeric id marks an answer; lines without one are notifications.
    if (id.isInt() || id.isInt64())
    {
        const auto it = waiting.find ((int) id);
        // An answer nobody waits for is ignored. connect() does not reset the ids, so a late
        // answer cannot be taken for one to a newer request.
        if (it == waiting.end())
            return;
        // Moved out and erased before the call, since the answer may send requests that change
        // this map.
        auto then = std::move (it->second);
        waiting.erase (it);
        const auto error = message.getProperty ("error", {});
        // A void second argument means success; an error object without a message becomes
        // "refused".
        then (message.getProperty ("result", {}), error.isObject() ? error.getProperty ("message", "refused") : juce::var());
        return;
    }
    const auto method = message.getProperty ("method", {}).toString();
    if (method == "changed")
        changed (message.getProperty ("params", {}));
    else if (method == "meters")
        metersFrame (message.getProperty ("params", {}));
}

//==============================================================================
void OscBridge::listed (const juce::var& result)
{
    // A failed request has no array as its result, and the old list stays in use.
    if (! result.isArray())
        return;
    juce::StringArray keys;
    for (const auto& entry : *result.getArray())
        keys.add (entry.getProperty ("converter", {}).toString());
    converters = keys;
    // insert() reports true only for a new key, so each converter is subscribed once per
    // connection, however often the list is renewed.
    for (const auto& key : keys)
        if (subscribed.insert (key).second)
        {
            auto p = params();
            p->setProperty ("converter", key);
            request ("subscribe", p, [this, key] (const juce::var&, const juce::var& error)
                     {
                         // Forgotten again, so the next list retries the subscription.
                         if (! error.isVoid())
                             subscribed.erase (key);
                     });
        }
}

juce::String OscBridge::converterKey (int number) const
{
    // Numbers start at 1; an empty key stands for a number outside the list.
    return number >= 1 && number <= converters.size() ? converters[number - 1] : juce::String();
}

int OscBridge::numberOf (const juce::String& key) const
{
    // indexOf() gives -1 for an unknown key, which becomes 0, no valid number.
    return converters.indexOf (key) + 1;
}

void OscBridge::changed (const juce::var& p)
{
    const int n = numberOf (p.getProperty ("converter", {}).toString());
    if (n == 0)
    {
        listedAt = 0; // a converter the list does not have yet: list again at the next tick
        return;
    }
    const auto name = p.getProperty ("name", {}).toString();
    const auto path = pathOf (name);
    if (path.isEmpty())
        return;
    // A left side is reported twice: "Monitor Out L volume" of converter 1 goes out under
    // /tavo/1/output/monitor-l/volume and again under /tavo/1/output/monitor/volume.
    auto messages = reportOf (addressOf (n, path), name, p.getProperty ("number", 0), p.getProperty ("pan", 0), p.getProperty ("text", {}));
    if (const auto pair = pairPathOf (path); pair.isNotEmpty())
        for (auto& m : reportOf (addressOf (n, pair), name, p.getProperty ("number", 0), p.getProperty ("pan", 0), p.getProperty ("text", {})))
            messages.push_back (m);

    const auto now = tavo::millisecondCounter();
    // Subscribers get every change, other senders only for feedbackMs after their last message.
    for (const auto& [sender, listener] : senders)
        if (listener.subscribed || now - listener.heardAt < feedbackMs)
            for (const auto& m : messages)
                send (sender, m);
}

//==============================================================================
OscBridge::Listener& OscBridge::heard (const Sender& from)
{
    // Only a new sender can push another out; one already known just has its time renewed.
    if (senders.count (from) == 0 && (int) senders.size() >= maxSenders)
    {
        // Room for a new sender: the one heard longest ago goes.
        auto oldest = senders.begin();
        // The signed difference keeps the order right when the counter wraps: a time of 5 just
        // after the wrap minus 4294967280 just before it gives 21, so 5 counts as later.
        for (auto it = senders.begin(); it != senders.end(); ++it)
            if ((juce::int32) (it->second.heardAt - oldest->second.heardAt) < 0)
                oldest = it;
        senders.erase (oldest);
    }
    auto& listener = senders[from];
    listener.heardAt = tavo::millisecondCounter();
    return listener;
}

void OscBridge::receive (const Sender& from, const juce::OSCMessage& message)
{
    // Lines already waiting are handled first, so the address is looked up in the newest list of
    // converters.
    drain();
    // Any message renews the sender's time, even one that is refused below.
    auto& listener = heard (from);
    const auto address = message.getAddressPattern().toString();
    // A named port is an entry of its own under the same IP, and the flag is set there; the entry
    // the message came from keeps its own flag.
    if (address == "/tavo/subscribe" || address == "/tavo/unsubscribe")
    {
        // The feedback goes to the port the sender names (an app listening on a fixed port),
        // else to the one it sends from.
        if (message.isEmpty())
            listener.subscribed = address == "/tavo/subscribe";
        else if (message.size() == 1 && message[0].isInt32() && message[0].getInt32() >= 1 && message[0].getInt32() <= 65535)
            heard ({ from.ip, (int) message[0].getInt32() }).subscribed = address == "/tavo/subscribe";
        else
            error (from, address, "takes nothing, or the port (i) the feedback goes to");
        return;
    }

    const auto split = splitAddress (address);
    if (! split)
        return error (from, address, "no such address; a converter's values are under /tavo/N/, N its place in the list");
    const int n = split->number;
    if (converterKey (n).isEmpty())
        return error (from, address, "no converter " + juce::String (n) + " (" + juce::String (converters.size()) + " connected)");
    const auto& path = split->path;
    if (path == "refresh")
        return message.isEmpty() ? refresh (from, n) : error (from, address, "refresh takes no argument");
    if (path == "meters")
        return meters (from, n, message);

    // "mix/monitor/line-in-l/pan" is looked up without its last four characters, as the mix it
    // belongs to.
    const bool panOnly = path.endsWith ("/pan");
    const auto base = panOnly ? path.dropLastCharacters (4) : path;
    if (const auto name = valueNamed (base))
    {
        if (panOnly && ! isWholeMix (*name))
            return error (from, address, "no such address; only a mix of a source into an output pair has a pan");
        // Asked with the base path, so a query for the pan is answered under the mix's own
        // address.
        if (message.isEmpty())
            return query (from, n, addressOf (n, base), { *name });
        return set (from, n, address, *name, message, panOnly);
    }
    // Reached only when the path is no value itself. A pair has no pan address, so such a path
    // ends in the error below.
    if (const auto sides = panOnly ? std::nullopt : sidesOf (base))
    {
        // Both names exist, as sidesOf() returns only paths that valueNamed() knows. When setting,
        // the right side follows only after the left has succeeded; if the left is refused, the
        // right stays unchanged.
        const auto left = *valueNamed (sides->first), right = *valueNamed (sides->second);
        if (message.isEmpty())
            return query (from, n, address, { left }); // a pair reports its left side
        // One side after the other: both may live in one register, whose read-back confirms
        // each set.
        set (from, n, address, left, message, false, [this, from, n, address, right, message]
             { set (from, n, address, right, message, false); });
        return;
    }
    error (from, address, "no such address");
}

void OscBridge::query (const Sender& from, int number, const juce::String& address, const juce::StringArray& names)
{
    auto p = params();
    p->setProperty ("converter", converterKey (number));
    p->setProperty ("names", names);
    const auto name = names[0];
    request ("get", p, [this, from, address, name] (const juce::var& result, const juce::var& err)
             {
                 const auto values = result.getProperty ("values", {});
                 // Without an error but also without values, the sender still gets a reply: "no
                 // value".
                 if (! err.isVoid() || ! values.isArray() || values.size() == 0)
                     return error (from, address, err.isVoid() ? "no value" : err.toString());
                 const auto& v = values[0];
                 for (const auto& m : reportOf (address, name, v.getProperty ("number", 0), v.getProperty ("pan", 0), v.getProperty ("text", {})))
                     send (from, m);
             });
}

void OscBridge::set (const Sender& from, int number, const juce::String& address, const juce::String& name, const juce::OSCMessage& message, bool panOnly, std::function<void()> then)
{
    const auto key = converterKey (number);
    // Kept as a function because the text is either ready now or known only after the present
    // value has been read. It holds copies, since it may run after set() has returned.
    const auto write = [this, from, address, key, name, then] (const SetText& t)
    {
        // Arguments that make no valid text are refused here, before the service sees a set.
        if (t.error.isNotEmpty())
            return error (from, address, t.error);
        auto p = params();
        p->setProperty ("converter", key);
        p->setProperty ("name", name);
        p->setProperty ("value", t.text);
        request ("set", p, [this, from, address, then] (const juce::var&, const juce::var& err)
                 {
                     if (! err.isVoid())
                         return error (from, address, err.toString());
                     // Success sends nothing to the sender from here; the new value goes out when
                     // the service reports it as changed.
                     if (then)
                         then();
                 });
    };

    // A mix value holds a level and a pan, and a message usually carries one of them. Only a
    // single string with a comma is passed on without reading the value first.
    const bool needsNow = isWholeMix (name) && (panOnly || ! (message.size() == 1 && message[0].isString() && message[0].getString().containsChar (',')));
    if (! needsNow)
        return write (setTextFor (name, message, panOnly, std::nullopt));

    // Half of a mix value: the other half as it is now.
    auto p = params();
    p->setProperty ("converter", key);
    p->setProperty ("names", juce::StringArray { name });
    request ("get", p, [this, from, address, name, message, panOnly, write] (const juce::var& result, const juce::var& err)
             {
                 const auto values = result.getProperty ("values", {});
                 if (! err.isVoid() || ! values.isArray() || values.size() == 0)
                     return error (from, address, err.isVoid() ? "no value" : err.toString());
                 const MixNow now { values[0].getProperty ("number", 0), values[0].getProperty ("pan", 0) };
                 write (setTextFor (name, message, panOnly, now));
             });
}

void OscBridge::refresh (const Sender& from, int number)
{
    auto p = params();
    p->setProperty ("converter", converterKey (number));
    // Unlike query(), this get carries no names, and each value that comes back is reported.
    request ("get", p, [this, from, number] (const juce::var& result, const juce::var& err)
             {
                 const auto values = result.getProperty ("values", {});
                 if (! err.isVoid() || ! values.isArray())
                     return error (from, addressOf (number, "refresh"), err.toString());
                 for (const auto& v : *values.getArray())
                 {
                     const auto name = v.getProperty ("name", {}).toString();
                     const auto path = pathOf (name);
                     // The second address is empty unless the value is the left side of a pair,
                     // and is then skipped.
                     for (const auto& address : { addressOf (number, path), pairPathOf (path).isEmpty() ? juce::String() : addressOf (number, pairPathOf (path)) })
                         if (address.isNotEmpty())
                             for (const auto& m : reportOf (address, name, v.getProperty ("number", 0), v.getProperty ("pan", 0), v.getProperty ("text", {})))
                                 send (from, m);
                 }
             });
}

//==============================================================================
void OscBridge::meters (const Sender& from, int number, const juce::OSCMessage& message)
{
    const auto address = addressOf (number, "meters");
    auto& listener = senders[from];
    if (message.isEmpty())
        listener.oneFrame = true;
    else
    {
        const auto& a = message[0];
        // Any other argument type becomes -1 and is refused by the range check.
        const double rate = a.isInt32() ? (double) a.getInt32() : a.isFloat32() ? (double) a.getFloat32() : -1.0;
        // The test for a finite rate is needed because NaN passes both comparisons.
        if (message.size() != 1 || ! std::isfinite (rate) || rate < 0 || rate > 30)
            return error (from, address, "meters takes a rate, 0 (stop) .. 30 frames a second, or nothing for one frame");
        listener.meters = rate > 0;
        // Rounded, but never to 0: 0.2 becomes 1 and 12.6 becomes 13. All senders share this rate,
        // so the last one asked for counts. A rate of 0 leaves it alone and stops only this
        // sender's frames.
        if (rate > 0)
            meterRate = juce::jmax (1, (int) std::lround (rate));
    }
    const auto key = converterKey (number);
    if (key != meterConverter)
    {
        meterConverter = key; // one converter's meters at a time: the last one asked for
        for (auto& [s, l] : senders)
            if (! (s == from))
                l.meters = l.oneFrame = false;
    }
    updateMeterRate();
}

void OscBridge::updateMeterRate()
{
    bool stream = false, once = false;
    for (const auto& [s, l] : senders)
    {
        stream = stream || l.meters;
        once = once || l.oneFrame;
    }
    // A running stream decides the rate. Without one, a wish for a single frame asks for 30 a
    // second so that it comes soon, and metersFrame() lowers the rate afterwards; with neither, 0
    // stops the meters.
    const int rate = stream ? juce::jmax (1, meterRate) : once ? 30 : 0;
    // Asks the service only when the rate or the converter differs from the last request.
    if (meterConverter.isEmpty() || (rate == askedRate && meterConverter == askedConverter))
        return;
    // Noted before the request, which may handle a waiting meter frame and come back into this
    // method.
    askedRate = rate;
    askedConverter = meterConverter;
    auto p = params();
    p->setProperty ("converter", meterConverter);
    p->setProperty ("rate", rate);
    request ("meters", p, [] (const juce::var&, const juce::var&) {});
}

void OscBridge::metersFrame (const juce::var& p)
{
    const int n = numberOf (p.getProperty ("converter", {}).toString());
    if (n == 0)
        return;
    const auto levels = [&p, n] (const char* which)
    {
        juce::OSCMessage m (juce::OSCAddressPattern (addressOf (n, juce::String ("meters/") + which)));
        // A channel without a level is sent as -144 dB, so the arguments after it keep their
        // places. A missing list gives a message without arguments.
        if (const auto* list = p.getProperty (which, {}).getArray())
            for (const auto& level : *list)
                m.addFloat32 (level.isVoid() ? silenceDb : (float) (double) level);
        return m;
    };
    const auto inputs = levels ("inputs"), outputs = levels ("outputs");
    bool onceDone = false;
    for (auto& [sender, listener] : senders)
        if (listener.meters || listener.oneFrame)
        {
            send (sender, inputs);
            send (sender, outputs);
            onceDone = onceDone || listener.oneFrame;
            // The wish for one frame is used up; a stream the sender also asked for goes on.
            listener.oneFrame = false;
        }
    // Done after the loop, because the request it sends may handle another frame and walk the
    // senders again.
    if (onceDone)
        updateMeterRate();
}

//==============================================================================
void OscBridge::error (const Sender& from, const juce::String& address, const juce::String& why)
{
    // Both texts are cut to maxErrorChars; the address may be whatever the sender wrote.
    send (from, juce::OSCMessage (juce::OSCAddressPattern ("/tavo/error"), address.substring (0, maxErrorChars), why.substring (0, maxErrorChars)));
}

void OscBridge::tick()
{
    drain();
    const auto now = tavo::millisecondCounter();
    // Tries again at most once per listEveryMs.
    if (lost && now - listedAt >= listEveryMs)
        connect();
    bool metersLeft = false;
    for (auto it = senders.begin(); it != senders.end();)
    {
        // The same limit as in changed(), so a sender is dropped only when no more feedback is due
        // to it. A meter stream therefore ends too, unless the sender subscribes or keeps sending.
        if (! it->second.subscribed && now - it->second.heardAt >= feedbackMs)
        {
            // Noted before the entry goes; the rate is worked out again after the loop, from the
            // senders that remain.
            metersLeft = metersLeft || it->second.meters || it->second.oneFrame;
            it = senders.erase (it);
        }
        else
            ++it;
    }
    if (metersLeft)
        updateMeterRate();
    if (! lost && now - listedAt >= listEveryMs)
    {
        // Set before the request, because handling its lines may run changed(), which sets it to 0
        // to ask for another list.
        listedAt = now;
        request ("list", nullptr, [this] (const juce::var& result, const juce::var&) { listed (result); });
    }
}
} // namespace tavo::osc
