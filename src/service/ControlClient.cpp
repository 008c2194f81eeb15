/*
 * Makes one blocking JSON-RPC call over a Unix socket: connect, send the request as one line,
 * collect bytes until a newline, close. Each call opens its own connection, so the fixed id 1 has
 * no other request to clash with. An error answer is returned just like a result; an empty
 * optional means no usable answer came.
 */
#include "service/ControlClient.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavo::service
{
std::optional<juce::var> callService (const juce::File& socket, const juce::String& method, const juce::var& params, int timeoutMs)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = socket.getFullPathName();
    // The closing zero must fit too: a sun_path of 108 bytes takes a path of at most 107.
    if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return std::nullopt;
    std::strcpy (address.sun_path, path.toRawUTF8());

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    const auto closeFd = [fd] { ::close (fd); };
    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        return closeFd(), std::nullopt;

    auto* request = new juce::DynamicObject();
    request->setProperty ("jsonrpc", "2.0");
    request->setProperty ("id", 1);
    request->setProperty ("method", method);
    if (! params.isVoid())
        request->setProperty ("params", params);
    // The var takes ownership of request. The single-line form is needed because a newline ends
    // the message.
    const auto line = juce::JSON::toString (juce::var (request), true).toStdString() + "\n";
    if (::send (fd, line.data(), line.size(), MSG_NOSIGNAL) != (ssize_t) line.size())
        return closeFd(), std::nullopt;

    std::string input;
    const auto start = juce::Time::getMillisecondCounter();
    for (;;)
    {
        const auto newline = input.find ('\n');
        if (newline != std::string::npos)
        {
            closeFd();
            const auto answer = juce::JSON::parse (juce::String::fromUTF8 (input.data(), (int) newline));
            return answer.isObject() ? std::optional (answer) : std::nullopt;
        }
        // One deadline covers all reads: with 2000 ms allowed and 1500 gone, poll waits at most
        // 500. The unsigned difference stays right when the counter wraps.
        const int left = timeoutMs - (int) (juce::Time::getMillisecondCounter() - start);
        pollfd p { fd, POLLIN, 0 };
        if (left <= 0 || ::poll (&p, 1, left) <= 0)
            break;
        char buffer[4096];
        const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
        if (n <= 0 || input.size() > 1024 * 1024)
            break;
        input.append (buffer, (size_t) n);
    }
    closeFd();
    return std::nullopt;
}
} // namespace tavo::service
