// The control service's requests: what each method does with the value table, and the changes
// and meter frames it sends to subscribed clients.
#include "service/ServiceClient.h"

#include "service/ConverterEntry.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "devices/protocol/MeterChannels.h"
#include "devices/protocol/RegisterMap.h"
#include "platform/MillisecondClock.h"

#include <cmath>

namespace tavo::service
{
namespace
{
    constexpr int protocolVersion = 1;
    // How long finishSets waits before it asks again for registers still unanswered: asked at
    // 1000, they are asked again on the first timed pass at 1500 or later.
    constexpr juce::uint32 askAgainMs = 500;

    using rpc::object;
    using rpc::with;

    juce::var param (const rpc::Request& request, const char* name)
    {
        return request.params.getProperty (name, {});
    }

    // A level without a dB figure becomes a void var, which JSON writes as null.
    juce::var dbJson (std::optional<double> db) { return db ? juce::var (*db) : juce::var(); }
} // namespace

//==============================================================================
void ControlService::handleLine (Client& client, const char* data, size_t size)
{
    // The error line uses the id the parser found, as there is no request to take it from.
    const auto parsed = rpc::parseLine (data, size);
    if (! parsed.request)
    {
        send (client, rpc::errorLine (parsed.id, parsed.code, parsed.message));
        // Only an overlong line ends the connection; after other bad lines the client can go on
        // sending.
        if (parsed.code == rpc::lineTooLong)
            closeLater (client, "sent a line over the size cap");
        return;
    }
    client.sentARequest = true;
    handle (client, *parsed.request);
}

// Picks the handler by method name. Each handler answers or fails by itself, at once or later
// through readThen or a pending set, so nothing is returned here.
void ControlService::handle (Client& client, const rpc::Request& request)
{
    const auto& m = request.method;
    // Offered to remote clients by name, so that a method added later is not offered by mistake.
    if (client.reach == ClientReach::valuesOnly
        && ! juce::StringArray { "version", "list", "get", "set", "subscribe", "unsubscribe", "meters" }.contains (m))
        return fail (client, request, rpc::notOffered, "\"" + m + "\" is not offered to a remote client; it may use version, list, get, set, subscribe, unsubscribe and meters");
    if (m == "version")
    {
        auto result = object();
        with (result, "protocol", protocolVersion);
        with (result, "program", options.program);
        with (result, "version", options.version);
        with (result, "client", client.id);
        // The epoch marks this run of the service. A client hands it back to subscribe, which
        // trusts a counter only when the epoch is the same.
        with (result, "epoch", epoch);
        answer (client, request, result);
    }
    else if (m == "list")
        list (client, request);
    else if (m == "get")
        get (client, request);
    else if (m == "set")
        set (client, request);
    else if (m == "subscribe" || m == "unsubscribe")
        subscribe (client, request, m == "subscribe");
    else if (m == "meters")
        meters (client, request);
    else if (m == "registers")
        registers (client, request);
    else if (m == "setRegister")
        setRegister (client, request);
    else if (m == "sceneSave")
        sceneSave (client, request);
    else if (m == "sceneLoad")
        sceneLoad (client, request);
    else if (m == "sceneSlot")
        sceneSlot (client, request);
    else if (m == "history")
        history (client, request);
    else if (m == "undo" || m == "redo")
        undoRedo (client, request, m == "undo");
    else if (m == "show")
    {
        // The callback is empty in a program that has no window, and that is what decides the
        // answer.
        if (! options.showWindow)
            return fail (client, request, rpc::notHere, options.program + " runs without a window");
        options.showWindow();
        answer (client, request, true);
    }
    else
        fail (client, request, rpc::methodNotFound, "no method \"" + m + "\"; the methods are version, list, get, set, subscribe, unsubscribe, meters, registers, setRegister, sceneSave, sceneLoad, sceneSlot, history, undo, redo and show");
}

// A request without an id gets no reply, though its work is done all the same.
void ControlService::answer (Client& client, const rpc::Request& request, const juce::var& result)
{
    if (request.hasId)
        send (client, rpc::resultLine (request.id, result));
}

// As with answer, a request without an id fails silently.
void ControlService::fail (Client& client, const rpc::Request& request, int code, const juce::String& message)
{
    if (request.hasId)
        send (client, rpc::errorLine (request.id, code, message));
}

//==============================================================================
juce::String ControlService::keyOf (const CMidiDevice& device) const
{
    // The serial number names a converter wherever it has one. Without one the key follows the
    // connection instead: connection index 2 gives "link 2". Logs, subscriptions and meter groups
    // are all kept by this key.
    const auto serial = serialText (device.GetSerial());
    return serial.isNotEmpty() ? serial : "link " + juce::String (device.GetConnectionIndex());
}

// Searches active devices only, so null also tells work that was waiting that its converter has
// gone. Keep the key across a wait and look the device up again.
CMidiDevice* ControlService::deviceWithKey (const juce::String& key) const
{
    for (auto* device : devices.getActiveDevices())
        if (keyOf (*device) == key)
            return device;
    return nullptr;
}

// When this returns null the client has already been sent the error, so a caller must just return;
// failing again would answer the request twice.
CMidiDevice* ControlService::converterFor (Client& client, const rpc::Request& request)
{
    const auto& active = devices.getActiveDevices();
    const auto wanted = param (request, "converter");
    if (wanted.isVoid())
    {
        // Without a converter param the first active device is meant.
        if (active.empty())
            fail (client, request, rpc::noConverter, "no converter is connected");
        return active.empty() ? nullptr : active.front();
    }
    if (! wanted.isString())
    {
        fail (client, request, rpc::invalidParams, "converter is a text, as list gives it");
        return nullptr;
    }
    if (auto* device = deviceWithKey (wanted.toString()))
        return device;
    fail (client, request, rpc::noConverter, "no converter \"" + wanted.toString() + "\" is connected");
    return nullptr;
}

juce::var ControlService::converterJson (CMidiDevice& device)
{
    auto o = ConverterEntry::of (device, keyOf (device)).toJson();
    // The counter tells the client which logged changes it is up to date with; subscribe takes it
    // back as since.
    with (o, "counter", (juce::int64) logs[keyOf (device)].counter());
    return o;
}

// Builds the value as get, a set's answer and the change notifications all send it, so a field
// added here shows up in all three.
juce::var ControlService::valueJson (CMidiDevice& device, values::ValueRef ref)
{
    const auto value = values::read (ref, device);
    auto o = object();
    // The name depends on the optical output's mode, so the same ref can be named differently
    // after that mode changes.
    with (o, "name", values::nameOf (ref, device.IsOpticalOutAdat()));
    with (o, "text", values::text (ref, value));
    with (o, "number", value.number);
    // Pan goes only with a whole mix value, not with a ref to one part of it.
    if (values::rowOf (ref.family).kind == values::Kind::mix && ref.part == values::Part::whole)
        with (o, "pan", value.pan);
    return o;
}

void ControlService::list (Client& client, const rpc::Request& request)
{
    juce::Array<juce::var> converters;
    // With no converter connected this answers an empty array, where the methods that need a
    // converter fail.
    for (auto* device : devices.getActiveDevices())
        converters.add (converterJson (*device));
    answer (client, request, converters);
}

// Answers at once with what the program holds, without waiting for a read as registers does.
void ControlService::get (Client& client, const rpc::Request& request)
{
    auto* device = converterFor (client, request);
    if (device == nullptr)
        return;

    std::vector<values::ValueRef> refs;
    const auto names = param (request, "names");
    if (names.isVoid())
        refs = values::allValues (*device);
    else if (! names.isArray() || names.size() > 4096)
        return fail (client, request, rpc::invalidParams, "names is an array of value names");
    else
        for (const auto& name : *names.getArray())
        {
            const auto ref = name.isString() ? values::find (name.toString()) : std::nullopt;
            // One unknown name fails the whole request, so a client never gets a shorter list than
            // it asked for.
            if (! ref || ! values::exists (*ref, *device))
                return fail (client, request, rpc::unknownValue, "this converter has no value \"" + name.toString() + "\"");
            refs.push_back (*ref);
        }

    juce::Array<juce::var> list;
    for (const auto& ref : refs)
        list.add (valueJson (*device, ref));
    // The values travel with the counter, so a client can get first and then subscribe with that
    // counter as since. A change heard but not yet flushed is already in the values and is merely
    // told again later.
    auto result = converterJson (*device);
    with (result, "values", list);
    answer (client, request, result);
}

// Checks name and value, writes, then queues a PendingSet; the answer comes from finishSets once
// the converter has answered a read of the registers written.
void ControlService::set (Client& client, const rpc::Request& request)
{
    const auto name = param (request, "name");
    const auto given = param (request, "value");
    if (! name.isString())
        return fail (client, request, rpc::invalidParams, "set takes a value name (name) and a value (value)");
    if (! (given.isString() || given.isInt() || given.isInt64() || given.isDouble() || given.isBool()))
        return fail (client, request, rpc::invalidParams, "value is a text (\"-12 dB\", \"Word Clock\", \"on\") or a number");
    auto* device = converterFor (client, request);
    if (device == nullptr)
        return;

    const auto ref = values::find (name.toString());
    if (! ref || ! values::exists (*ref, *device))
        return fail (client, request, rpc::unknownValue, "this converter has no value \"" + name.toString() + "\"");
    // Every kind of value is parsed as text, so true is the same as "on" and a number is read as
    // if typed.
    const auto text = given.isBool() ? juce::String ((bool) given ? "on" : "off") : given.toString();
    const auto value = values::parse (*ref, text);
    if (! value)
    {
        // Only a value on a scale gets its range in the message; a choice or a byte gets none.
        const auto& row = values::rowOf (ref->family);
        const auto range = row.kind == values::Kind::choice || row.kind == values::Kind::byte
                               ? juce::String()
                               : " (it runs from " + values::text (*ref, { row.minimum }) + " to " + values::text (*ref, { row.maximum }) + ")";
        return fail (client, request, rpc::badValue, "\"" + text + "\" is not a value of " + values::nameOf (*ref, device->IsOpticalOutAdat()) + range);
    }
    // Checked before the write, so a refused clock source leaves no undo step and sends nothing.
    if (ref->family == values::Family::clockSource && ! device->OffersClockSource (value->number))
        return fail (client, request, rpc::refused, "the converter has no card in its expansion bay that can be its clock");

    bool written = false;
    {
        // The three scopes cover just the write: the undo step is marked as a client's, the
        // register writes form one transaction, and registerChanged sees which client is writing.
        const UndoHistory::From fromClient (devices.getHistory (device), StepOrigin::client);
        CSysExRegisters::Transaction gesture (*device, values::nameOf (*ref, device->IsOpticalOutAdat()));
        const juce::ScopedValueSetter<int> writer (writingClient, client.id);
        written = values::write (*ref, *device, *value);
    }
    // An operation that refuses leaves the image as it was. One whose link reported trouble (a
    // converter slow to answer) has the value in the image and may have sent it: the read-back
    // decides.
    if (! written && ! (values::read (*ref, *device) == *value))
        return fail (client, request, rpc::refused, "the converter refused " + values::nameOf (*ref, device->IsOpticalOutAdat()) + " = " + values::text (*ref, *value));

    // A USB card's sample rate goes through its driver, not a register: nothing to read back.
    auto pending = std::make_unique<PendingSet>();
    pending->clientId = client.id;
    pending->request = request;
    pending->device = device;
    pending->converter = keyOf (*device);
    pending->ref = *ref;
    // With no registers to wait for, such a set counts as answered and the finishSets call below
    // completes it right away.
    if (! (ref->family == values::Family::sampleRate && device->HasUsbCard()))
        for (const auto& span : values::registersOf (*ref))
        {
            // Several spans may fall in one register, so their masks are joined: 0x0F and 0x30
            // give 0x3F. The byte is the whole register after the write, but only the masked bits
            // are compared later.
            auto& w = pending->wanted[span.address];
            w.mask |= span.mask;
            w.byte = device->GetRegister (span.address);
            pending->unanswered.insert (span.address);
        }
    // Taken after the write and before the reads are requested: answerStored uses it to ignore
    // answers that belong to reads from before the write.
    pending->writes = device->GetWriteCount();
    pending->askedAt = tavo::millisecondCounter();
    pending->deadline = pending->askedAt + readBackMs;
    for (int address : pending->unanswered)
        device->RequestRegisters ((uint16_t) address, (uint16_t) address);
    pendingSets.push_back (std::move (pending));
    // False leaves deadlines alone; this pass only completes sets that have nothing left to wait
    // for.
    finishSets (false);
}

// Moves finished sets out of pendingSets first and answers them afterwards. With timeUp it also
// gives up sets past their deadline and repeats reads; without it only answered sets and those
// whose device has gone are finished.
void ControlService::finishSets (bool timeUp)
{
    const auto now = tavo::millisecondCounter();
    std::vector<std::unique_ptr<PendingSet>> finished;
    for (auto it = pendingSets.begin(); it != pendingSets.end();)
    {
        auto& p = **it;
        const bool answered = p.unanswered.empty();
        const bool lost = p.device == nullptr;
        // The signed difference stays right when the millisecond counter wraps: with a deadline of
        // 0x10 and now at 0xFFFFFFF0 it is -32, so the set is not late yet.
        const bool late = timeUp && (juce::int32) (now - p.deadline) >= 0;
        if (! answered && ! lost && ! late)
        {
            if (timeUp && now - p.askedAt >= askAgainMs)
            {
                // Only the time of asking moves on; the deadline stays, so repeated reads do not
                // prolong the wait.
                p.askedAt = now;
                for (int address : p.unanswered)
                    p.device->RequestRegisters ((uint16_t) address, (uint16_t) address);
            }
            ++it;
            continue;
        }
        // The set itself lives on in finished; only the emptied pointer is erased, and erase gives
        // the next position.
        finished.push_back (std::move (*it));
        it = pendingSets.erase (it);
    }

    // Answered outside the loop: a transport may hand over the client's next request while its
    // answer is sent, and that request may start a set of its own.
    for (auto& p : finished)
    {
        // The client may have gone meanwhile: the change stands, there is no one to tell.
        if (auto* client = clientWithId (p->clientId); client != nullptr && ! client->closing)
        {
            // deviceDeactivating cleared the pointer, so this case must come before anything that
            // uses the device.
            if (p->device == nullptr)
                fail (*client, p->request, rpc::noAnswer, "the converter went away before it confirmed the change");
            else if (! p->unanswered.empty())
                fail (*client, p->request, rpc::noAnswer, "the converter did not answer the read-back within " + juce::String (readBackMs / 1000) + " s");
            else
            {
                // Judged by the value's own bits in the answer to this set's own read: another
                // value sharing the register, or a later write, does not decide it.
                juce::String notTaken;
                for (const auto& [address, w] : p->wanted)
                    if (const auto found = p->heard[address]; (found & w.mask) != (w.byte & w.mask))
                        notTaken = "the converter did not take it (register " + juce::String (address) + " reads " + juce::String (found) + ", not " + juce::String (w.byte) + ")";
                if (notTaken.isNotEmpty())
                    fail (*client, p->request, rpc::refused, notTaken);
                else
                {
                    flushChanges(); // the change, counted, before its answer
                    auto result = valueJson (*p->device, p->ref);
                    with (result, "converter", p->converter);
                    with (result, "counter", (juce::int64) logs[p->converter].counter());
                    answer (*client, p->request, result);
                }
            }
        }
        // Looked up afresh, because sending the answer may have changed the client's state. One
        // that shut its sending side is closed only when no other answer is owed to it.
        if (auto* client = clientWithId (p->clientId); client != nullptr && client->readClosed && ! awaitsAnswer (*client))
            closeLater (*client, {});
    }
}

void ControlService::subscribe (Client& client, const rpc::Request& request, bool on)
{
    auto* device = converterFor (client, request);
    if (device == nullptr)
        return;
    const auto key = keyOf (*device);
    if (! on)
    {
        // Erasing a subscription that is not there does nothing, so unsubscribing twice also
        // answers true.
        client.subscriptions.erase (key);
        return answer (client, request, true);
    }

    // Logs what was heard so far before the counter is read; otherwise those changes would be
    // missing from both the counter and the list of missed ones.
    flushChanges();
    const auto& log = logs[key];
    auto result = object();
    with (result, "converter", key);
    with (result, "epoch", epoch);
    with (result, "counter", (juce::int64) log.counter());

    const auto since = param (request, "since");
    if (! since.isVoid())
    {
        // A bad since fails before the subscription is added, so a failed request leaves the
        // client as it was.
        if (! (since.isInt() || since.isInt64()) || (juce::int64) since < 0)
            return fail (client, request, rpc::invalidParams, "since is the last counter the client saw");
        // Counters from another run say nothing about this log, so a different epoch is treated
        // like a log that no longer reaches back far enough.
        const bool sameRun = param (request, "epoch").toString() == epoch;
        const auto missed = sameRun ? log.since ((uint64_t) (juce::int64) since) : std::nullopt;
        if (missed)
        {
            juce::Array<juce::var> changes;
            for (const auto& change : *missed)
                changes.add (change);
            with (result, "changes", changes);
        }
        else
            with (result, "tooOld", true); // read everything again (get), then go on from counter
    }
    // Added after the flush, so notifications go on from the counter in this answer without
    // repeating what it covers.
    client.subscriptions.insert (key);
    answer (client, request, result);
}

// Sets the client's one meter stream: a new request replaces the converter and rate of the last,
// and rate 0 stops it.
void ControlService::meters (Client& client, const rpc::Request& request)
{
    const auto rate = param (request, "rate");
    if (! (rate.isInt() || rate.isInt64() || rate.isDouble()) || (double) rate < 0 || (double) rate > maxMeterRate)
        return fail (client, request, rpc::invalidParams, "rate is 1 .. " + juce::String (maxMeterRate) + " frames a second, or 0 to stop");
    auto* device = converterFor (client, request);
    if (device == nullptr)
        return;

    const double perSecond = rate;
    client.meterConverter = keyOf (*device);
    // Rounded up, so frames never come faster than asked: 3 a second gives 334 ms. A rate between
    // 0 and 1 is raised to 1, which is 1000 ms.
    client.meterIntervalMs = perSecond > 0 ? (juce::uint32) std::ceil (1000.0 / juce::jmax (1.0, perSecond)) : 0;
    client.meterDueAt = client.meterIntervalMs != 0 ? nextMeterFrame (tavo::millisecondCounter(), client.meterIntervalMs) : 0;

    const auto names = [device] (bool output)
    {
        juce::Array<juce::var> list;
        // The names follow the same channel list, in the same order, as the levels in meterLine,
        // so a client matches them by position. A change of the optical output's mode can change
        // that list.
        for (const auto& ch : meterChannels (device->IsOpticalOutAdat()))
            if (ch.output == output)
                list.add (ch.name);
        return list;
    };
    if (client.meterIntervalMs != 0)
        meterPeaks[{ client.meterConverter, client.meterIntervalMs }]; // heard from now on
    auto result = object();
    with (result, "converter", client.meterConverter);
    // The rate really used, after rounding: asking for 3 reports about 2.99.
    with (result, "rate", client.meterIntervalMs != 0 ? 1000.0 / client.meterIntervalMs : 0.0);
    with (result, "inputs", names (false));
    with (result, "outputs", names (true));
    answer (client, request, result);
}

// Builds one frame and empties the peaks gathered for it. Call it once per frame for a group and
// share the line, as a second call would find nothing gathered.
std::string ControlService::meterLine (CMidiDevice& device, MeterPeaks& since)
{
    // Levels now; peaks and clips over the blocks heard since the last frame (the level now when
    // none came).
    const bool outputsOff = device.AreOutputMetersOff();
    // Indexed by ch.output: 0 holds the inputs, 1 the outputs.
    juce::Array<juce::var> levels[2], peaks[2], clips[2];
    for (const auto& ch : meterChannels (device.IsOpticalOutAdat()))
    {
        // While the output meters are off, outputs are sent as level 0 without clips, whatever was
        // gathered.
        const bool silent = ch.output && outputsOff;
        const auto level = silent ? 0 : device.GetMeterLevel (ch.meter());
        const auto peak = since.heard ? since.peaks[(size_t) ch.meter()] : level;
        levels[ch.output].add (dbJson (meterDbfs (level)));
        peaks[ch.output].add (dbJson (meterDbfs (silent ? 0 : peak)));
        clips[ch.output].add (! silent && since.clips[(size_t) ch.meter()]);
    }
    since = {};

    auto params = object();
    with (params, "converter", keyOf (device));
    with (params, "inputs", levels[0]);
    with (params, "outputs", levels[1]);
    with (params, "inputPeaks", peaks[0]);
    with (params, "outputPeaks", peaks[1]);
    with (params, "inputClips", clips[0]);
    with (params, "outputClips", clips[1]);
    return rpc::notificationLine ("meters", params);
}

void ControlService::noteMeterBlock (CMidiDevice& device)
{
    const auto key = keyOf (device);
    // Each group gathers for itself, because groups with different intervals empty their peaks at
    // different times.
    for (auto& [group, since] : meterPeaks)
    {
        if (group.first != key)
            continue;
        for (int ch = 0; ch < numMeterChannels; ++ch)
        {
            auto& peak = since.peaks[(size_t) ch];
            // The highest level stays until meterLine takes it, so a short peak between two frames
            // is still shown.
            peak = std::max (peak, device.GetMeterLevel (ch));
            if (device.IsMeterClipped (ch))
                since.clips.set ((size_t) ch);
        }
        since.heard = true;
    }
}

//==============================================================================
void ControlService::deviceActivated (CMidiDevice& device)
{
    // From here on registerChanged and answerStored are called for this device.
    device.AddListener (this);
}

void ControlService::deviceDeactivating (CMidiDevice& device)
{
    // Must come first, while the device can still be found by its key: flushChanges drops changes
    // whose converter is no longer active.
    flushChanges();
    device.RemoveListener (this);
    // Clearing the pointers keeps waiting requests from using a device that is going away; the two
    // finish calls below then fail them.
    for (auto& p : pendingSets)
        if (p->device == &device)
            p->device = nullptr;
    for (auto& p : pendingReads)
        if (p->device == &device)
            p->device = nullptr;
    finishSets (false);
    finishReads (false);
}

// Only notes which values changed and by whom; flushChanges reads and sends them later.
void ControlService::registerChanged (CSysExRegisters& registers, const RegisterChange& change)
{
    // A dry run puts everything back: no client is told of it.
    if (change.origin == ChangeOrigin::dryRun)
        return;
    auto& device = static_cast<CMidiDevice&> (registers);
    Heard who;
    // Tested before writingClient, so an answer that arrives during a client's write is not
    // credited to that client. Zero there means no client is writing, so client ids must not be 0.
    if (change.origin == ChangeOrigin::deviceAnswer)
        who.origin = "device";
    else if (writingClient != 0)
        who = { "client", writingClient };
    else
        who.origin = options.localOrigin;
    for (const auto& ref : values::valuesChangedBy (change))
        heard[{ keyOf (device), ref.tag() }] = who;
}

void ControlService::answerStored (CSysExRegisters& registers, uint16_t first, int count)
{
    // Requests waiting in readThen are told of every answer, whether or not a set is waiting too.
    noteReadAnswer (registers, first);
    if (first == REG_METERS)
        noteMeterBlock (static_cast<CMidiDevice&> (registers));
    // Only the answer to a read sent after a set's write tells whether the converter took it.
    bool any = false;
    for (auto& p : pendingSets)
        if (p->device == &registers)
            for (auto it = p->unanswered.begin(); it != p->unanswered.end();)
            {
                uint8_t byte = 0;
                // The answer covers first up to but not including first + count: 4 registers from
                // 16 are 16 to 19.
                const bool covered = *it >= first && *it < first + count && registers.AnsweredAfter (p->writes, *it, byte);
                if (covered)
                    p->heard[*it] = byte;
                any = any || covered;
                it = covered ? p->unanswered.erase (it) : std::next (it);
            }
    // Called after the loops, since finishSets erases from the list they walk.
    if (any)
        finishSets (false);
}

void ControlService::flushChanges()
{
    if (heard.empty())
        return;
    // Taken out before sending, so a change heard meanwhile waits for the next flush; the clear is
    // needed because a moved-from map may not be empty.
    auto batch = std::move (heard);
    heard.clear();
    for (const auto& [which, who] : batch)
    {
        auto* device = deviceWithKey (which.first);
        const auto ref = values::ValueRef::fromTag (which.second);
        // A value the converter no longer has, such as after a mode change, is dropped without a
        // notification.
        if (device == nullptr || ! values::exists (ref, *device))
            continue;
        // The value is read now, not when it changed, so after several quick changes clients get
        // the latest.
        auto change = valueJson (*device, ref);
        with (change, "converter", which.first);
        with (change, "origin", who.origin);
        if (who.client != 0)
            with (change, "client", who.client);
        // Logged whether or not anyone is subscribed, so that a client coming back with since can
        // be given it.
        logs[which.first].add (change);
        const auto line = rpc::notificationLine ("changed", change);
        // The client that made the change is told too; it can know its own by the client id that
        // version gave it.
        for (auto& [id, client] : clients)
            if (! client->closing && client->subscriptions.count (which.first) != 0)
                send (*client, line);
    }
}
} // namespace tavo::service
