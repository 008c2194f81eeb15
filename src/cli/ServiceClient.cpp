/*
 * Talks to a running Tavo Remote over a local stream socket, in JSON-RPC with one message to a
 * line. connect finds the socket and asks for the protocol version before it hands out a client.
 * Requests go one at a time: send writes one and reads lines until the answer with its id comes,
 * setting notifications aside for nextNotification. fetch stores the values it gets in known,
 * which value reads without asking the service, and change fetches them anew after setting. Where
 * a method takes a code, a failure leaves the command's exit code in it.
 */
#include "cli/ServiceClient.h"

#include "cli/CommandLine.h"
#include "platform/MillisecondClock.h"
#include "service/ControlEndpoint.h"
#include "service/JsonRpc.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavo::cli
{
namespace
{
    namespace values = tavo::values;
    namespace rpc = tavo::service::rpc;

    // Compared for equality with the service's answer in connect, so a newer service counts as a
    // mismatch just as an older one does.
    constexpr int protocolVersion = 1;
    /** Answers are short: a list of converters or a few values. More is not an answer of this protocol. */
    constexpr size_t maxAnswerBytes = 1024 * 1024;
    // When a 65th notification comes in while send waits for its answer, the oldest one is
    // dropped.
    constexpr size_t maxKeptNotifications = 64;

    /** The exit code an error of the service means for a command. */
    int exitCodeOf (int error)
    {
        // Codes not named here count as wrong usage, as if the request itself had been at fault.
        switch (error)
        {
            case rpc::refused:
                return exitRefused;
            case rpc::noConverter:
            case rpc::noAnswer:
                return exitNoDevice;
            default:
                return exitUsage;
        }
    }
} // namespace

// Takes over the socket, which the destructor closes; the caller must not close it as well.
ServiceClient::ServiceClient (Environment& environment, int socket, double timeoutSeconds)
    : env (environment), fd (socket), timeout (timeoutSeconds)
{
}

ServiceClient::~ServiceClient()
{
    ::close (fd);
}

// Gives null and the reason in whyNot when no service can be used. Another protocol version is no
// such failure: the client is returned with the text in mismatch, and the caller has to look at
// it.
std::unique_ptr<ServiceClient> ServiceClient::connect (Environment& environment, double timeoutSeconds, juce::String& whyNot)
{
    // Only look: a client makes no folder, and talks only into one that is this user's alone.
    const auto folder = service::controlFolder (false);
    const auto path = folder.socket().getFullPathName();
    // A folder that exists but has an error is told apart from a missing one, since only the
    // latter means that no program runs.
    if (folder.error.isNotEmpty() && folder.folder.exists())
        return (whyNot = "the control socket is not used: " + folder.error), nullptr;
    if (folder.error.isNotEmpty() || ! folder.socket().exists())
        return (whyNot = "no Tavo Remote runs (no control socket " + path + ")"), nullptr;

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The byte count leaves out the terminating zero, so a path as long as the field is already
    // too long: of Linux's 108 bytes, a path may fill 107. The strcpy below relies on this test.
    if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return (whyNot = "the control socket's path " + path + " is too long"), nullptr;
    std::strcpy (address.sun_path, path.toRawUTF8());
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return (whyNot = "no socket: " + juce::String (std::strerror (errno))), nullptr;
    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        // A socket left by a program that ended: nobody listens.
        whyNot = "no Tavo Remote runs (nobody answers on " + path + ")";
        ::close (fd);
        return nullptr;
    }

    // From here on the client owns the socket, and returning null closes it through the
    // destructor. The failures above have to close it themselves.
    std::unique_ptr<ServiceClient> client (new ServiceClient (environment, fd, timeoutSeconds));
    // Quiet while asking: no answer means no service, which the caller tells or passes over.
    client->quiet = true;
    int code = exitDone;
    const auto version = client->send ("version", {}, code);
    client->quiet = false;
    if (! version)
        return (whyNot = "the program on " + path + " did not answer"), nullptr;
    // An answer without "protocol" reads as 0 and so is a mismatch too.
    if ((int) (*version)["protocol"] != protocolVersion)
        client->mismatch = "the running Tavo Remote speaks control protocol " + (*version)["protocol"].toString() + ", this tavoctl " + juce::String (protocolVersion) + "; use the tavoctl that came with it";
    return client;
}

// Returns the code it was given, so a caller can print and set its exit code in one expression.
// quiet holds back only the message, not the code.
int ServiceClient::fail (int code, const juce::String& message) const
{
    if (! quiet)
        env.err << "tavoctl: " << message << std::endl;
    return code;
}

// Gives the next line without its newline. The time limit runs from this call, so each line has
// its own: in send, a notification that arrives before the answer starts the time afresh.
std::optional<std::string> ServiceClient::readLine (int& code)
{
    const auto start = tavo::millisecondCounter();
    for (;;)
    {
        // Whatever follows the newline stays in input for the next call: from "A\nB" this returns
        // A and keeps B, the start of the next message.
        if (const auto end = input.find ('\n'); end != std::string::npos)
        {
            auto line = input.substr (0, end);
            input.erase (0, end + 1);
            return line;
        }
        char buffer[16384];
        const auto n = ::recv (fd, buffer, sizeof (buffer), MSG_DONTWAIT);
        if (n > 0)
        {
            input.append (buffer, (size_t) n);
            // Counts all that is buffered, so a service that never ends its line cannot make input
            // grow without limit.
            if (input.size() > maxAnswerBytes)
                return (code = fail (exitNoDevice, "the control service sent an answer over " + juce::String ((int) (maxAnswerBytes / 1024)) + " KiB")), std::nullopt;
            continue;
        }
        // Zero bytes mean that the other end has closed. EAGAIN, EWOULDBLOCK and EINTR mean only
        // that nothing has come yet, and lead on to the stop signal and the time limit.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return (code = fail (exitNoDevice, "Tavo Remote closed the control connection")), std::nullopt;
        // The shell's convention for a program ended by a signal, such as 130 for SIGINT, which is
        // 2. No message is printed.
        if (const int signal = env.stopSignal())
            return (code = 128 + signal), std::nullopt;
        if (tavo::millisecondCounter() - start >= (juce::uint32) (timeout * 1000.0))
            return (code = fail (exitNoDevice, "no answer from Tavo Remote within " + juce::String (timeout) + " s")), std::nullopt;
        env.idle();
    }
}

// Copies the parameters into a new object, so the caller's own stays unchanged. The converter is
// set after the copying and so replaces one already given.
std::optional<juce::var> ServiceClient::call (const juce::String& method, const juce::var& params, int& code, bool allConverters)
{
    auto* withConverter = new juce::DynamicObject();
    if (auto* given = params.getDynamicObject())
        for (const auto& p : given->getProperties())
            withConverter->setProperty (p.name, p.value);
    if (! allConverters)
        withConverter->setProperty ("converter", chosen.converter);
    return send (method, juce::var (withConverter), code);
}

// Looks through the notifications kept by send before it waits for new ones. Asking for one method
// gives up the others that came before it: with A, B, A kept, asking for B returns B's parameters
// and leaves the last A.
std::optional<juce::var> ServiceClient::nextNotification (const juce::String& method, int& code)
{
    for (;;)
    {
        for (auto it = notifications.begin(); it != notifications.end(); ++it)
            if ((*it)["method"].toString() == method)
            {
                // Taken out before the erase, which destroys the message it comes from.
                const auto params = (*it)["params"];
                notifications.erase (notifications.begin(), it + 1);
                return params;
            }
        notifications.clear();
        const auto line = readLine (code);
        if (! line)
            return std::nullopt;
        const auto message = juce::JSON::parse (juce::String::fromUTF8 (line->data(), (int) line->size()));
        // Answers with an id and lines that are not JSON objects are dropped, as no request is
        // waiting here.
        if (message.isObject() && ! message.hasProperty ("id"))
            notifications.push_back (message);
    }
}

std::optional<juce::var> ServiceClient::send (const juce::String& method, const juce::var& params, int& code)
{
    const int id = nextId++;
    auto* request = new juce::DynamicObject();
    request->setProperty ("jsonrpc", "2.0");
    request->setProperty ("id", id);
    request->setProperty ("method", method);
    if (! params.isVoid())
        request->setProperty ("params", params);
    // Written on a single line, since a newline ends a message; those inside strings are escaped
    // by JSON.
    const auto line = juce::JSON::toString (juce::var (request), true).toStdString() + "\n";
    // A request is far smaller than the socket's buffer: it goes whole or the connection is gone.
    if (::send (fd, line.data(), line.size(), MSG_NOSIGNAL) != (ssize_t) line.size())
        return (code = fail (exitNoDevice, "Tavo Remote closed the control connection")), std::nullopt;

    for (;;)
    {
        const auto answer = readLine (code);
        if (! answer)
            return std::nullopt;
        const auto message = juce::JSON::parse (juce::String::fromUTF8 (answer->data(), (int) answer->size()));
        if (message.isObject() && ! message.hasProperty ("id"))
        {
            // Kept for nextNotification; a client that asks for none keeps only a few.
            notifications.push_back (message);
            if (notifications.size() > maxKeptNotifications)
                notifications.erase (notifications.begin());
            continue;
        }
        // The id rules out a late answer to an earlier request that ran out of time, which would
        // otherwise be taken for this one's.
        if (! message.isObject() || message["id"] != juce::var (id))
            continue; // not an answer to this request
        if (const auto error = message["error"]; error.isObject())
            return (code = fail (exitCodeOf ((int) error["code"]), error["message"].toString())), std::nullopt;
        // Void if the answer has no result, yet still a filled optional, so callers have to check
        // the form of what they get.
        return message["result"];
    }
}

bool ServiceClient::list (std::vector<service::ConverterEntry>& converters, int& code)
{
    const auto result = send ("list", {}, code);
    if (! result)
        return false;
    if (! result->isArray())
        return (code = fail (exitNoDevice, "the control service's list is not a list")), false;
    // Entries that cannot be read are passed over without an error. The others are added to what
    // converters already holds.
    for (const auto& json : *result->getArray())
        if (const auto entry = service::ConverterEntry::fromJson (json))
            converters.push_back (*entry);
    return true;
}

std::optional<juce::var> ServiceClient::history (int& code)
{
    auto* params = new juce::DynamicObject();
    params->setProperty ("converter", chosen.converter);
    auto result = call ("history", juce::var (params), code);
    if (result && ! (*result)["steps"].isArray())
        return (code = fail (exitNoDevice, "the control service's history is not a list")), std::nullopt;
    return result;
}

void ServiceClient::keep (values::ValueRef ref, const juce::var& json)
{
    known[ref.tag()] = { (int) json["number"], (int) json["pan"] };
}

bool ServiceClient::fetch (const std::vector<values::ValueRef>& refs, int& code)
{
    if (refs.empty())
        return true;
    juce::Array<juce::var> names;
    for (const auto& ref : refs)
        names.add (values::nameOf (ref, chosen.opticalOutAdat));
    auto* params = new juce::DynamicObject();
    params->setProperty ("converter", chosen.converter);
    params->setProperty ("names", names);
    const auto result = send ("get", juce::var (params), code);
    if (! result)
        return false;
    const auto got = (*result)["values"];
    // Values are matched to refs by position alone, so a list of another length cannot be assigned
    // and nothing of it is kept.
    if (! got.isArray() || got.size() != (int) refs.size())
        return (code = fail (exitNoDevice, "the control service did not give the values asked")), false;
    for (size_t i = 0; i < refs.size(); ++i)
        keep (refs[i], got[(int) i]);
    // The answer also describes the converter. Taking it over keeps opticalOutAdat current, which
    // the names in later requests depend on.
    if (const auto entry = service::ConverterEntry::fromJson (*result))
        chosen = *entry;
    return true;
}

bool ServiceClient::fetchClock (int& code)
{
    return fetch ({ { values::Family::clockSource }, { values::Family::sampleRate }, { values::Family::synchroLock } }, code);
}

// A value never fetched comes back as a default Value, not as an error, so the command must fetch
// what it shows first.
values::Value ServiceClient::value (values::ValueRef ref)
{
    const auto it = known.find (ref.tag());
    return it != known.end() ? it->second : values::Value {};
}

// Sends the changes one by one and stops at the first that fails. Those before it stay set in the
// converter, while known still has the old values.
bool ServiceClient::change (const std::vector<std::pair<values::ValueRef, values::Value>>& changes, int& code)
{
    for (const auto& [ref, value] : changes)
    {
        // The value as its text, which the service reads back to this very value.
        auto* params = new juce::DynamicObject();
        params->setProperty ("converter", chosen.converter);
        params->setProperty ("name", values::nameOf (ref, chosen.opticalOutAdat));
        params->setProperty ("value", values::text (ref, value));
        if (! send ("set", juce::var (params), code))
            return false;
    }
    // A whole value changed changes its parts too: what the command shows is read again.
    std::vector<values::ValueRef> shown;
    for (const auto& [tag, value] : known)
        shown.push_back (values::ValueRef::fromTag (tag));
    // Adds changed values not fetched before, without asking twice for the rest: with A and B
    // known, changing B and C fetches A, B and C.
    for (const auto& [ref, value] : changes)
        if (known.count (ref.tag()) == 0)
            shown.push_back (ref);
    return fetch (shown, code);
}
} // namespace tavo::cli
