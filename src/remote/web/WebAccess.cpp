/*
 * Decides from a request's texts and its peer address whether the web remote answers it. The
 * functions in access are pure: they pick the token out of the query or cookie, compare it, and
 * judge the Host and Origin headers. TokenLimiter holds the only state, a record per address
 * behind one mutex. A request has to ask mayTry before its token is compared, and report a wrong
 * one with failed, or the limit has no effect.
 */
#include "remote/web/WebAccess.h"

#include "log/ProgramLog.h"

namespace tavo::remote
{
namespace access
{
    namespace
    {
        /** "name:port" or "[v6]:port" split into the name (brackets kept) and the port text. */
        std::pair<juce::String, juce::String> splitHost (const juce::String& host)
        {
            // "localhost:8080" gives "localhost" and "8080", "[::1]:8080" gives "[::1]" and
            // "8080". An IPv6 address has to be in brackets, since otherwise its last colon is
            // taken for the port's.
            const auto h = host.trim();
            if (h.startsWithChar ('['))
            {
                const int close = h.indexOfChar (']');
                if (close < 0)
                    return { h, {} };
                const auto rest = h.substring (close + 1);
                return { h.substring (0, close + 1), rest.startsWithChar (':') ? rest.substring (1) : juce::String() };
            }
            const int colon = h.lastIndexOfChar (':');
            return colon < 0 ? std::pair { h, juce::String() } : std::pair { h.substring (0, colon), h.substring (colon + 1) };
        }

        // Returns the first item with this key, even when its value is empty. Only the first "="
        // splits, so "token=a=b" gives "a=b"; an item without "=" is passed over.
        juce::String valueOf (const juce::String& list, char separator, const juce::String& key)
        {
            for (const auto& part : juce::StringArray::fromTokens (list, juce::String::charToString (separator), {}))
            {
                const auto item = part.trim();
                if (item.upToFirstOccurrenceOf ("=", false, false) == key && item.containsChar ('='))
                    return item.fromFirstOccurrenceOf ("=", false, false);
            }
            return {};
        }
    } // namespace

    bool isLoopback (const juce::String& address)
    {
        const auto a = address.trim().toLowerCase();
        // Parsing and printing the address again has to give the same text, so a host name that
        // merely starts with "127." does not count as loopback.
        return a == "localhost" || a == "::1" || a == "[::1]"
               || (a.startsWith ("127.") && juce::IPAddress (a).toString() == a);
    }

    juce::String tokenOf (const juce::String& target, const juce::String& cookieHeader)
    {
        // The query wins over the cookie, but an empty "token=" falls through to it. Escapes are
        // undone here: "a%2Db" becomes "a-b".
        if (target.containsChar ('?'))
            if (auto t = valueOf (target.fromFirstOccurrenceOf ("?", false, false), '&', "token"); t.isNotEmpty())
                return juce::URL::removeEscapeChars (t);
        return valueOf (cookieHeader, ';', "tavo_token");
    }

    bool sameToken (const juce::String& given, const juce::String& expected)
    {
        const auto a = given.toStdString(), b = expected.toStdString();
        // A differing length is noted first and the loop still runs over the whole expected text,
        // with zeros standing in for missing characters. An empty expected token matches nothing,
        // not even an empty one.
        unsigned char difference = a.size() == b.size() ? 0 : 1;
        for (size_t i = 0; i < b.size(); ++i)
            difference |= (unsigned char) ((i < a.size() ? a[i] : 0) ^ b[i]);
        return difference == 0 && ! b.empty();
    }

    bool isLoopbackHost (const juce::String& hostHeader)
    {
        const auto name = splitHost (hostHeader).first.toLowerCase();
        return name == "localhost" || name == "[::1]" || (name.startsWith ("127.") && juce::IPAddress (name).toString() == name);
    }

    bool isSameOrigin (const juce::String& originHeader, bool hasOrigin, const juce::String& hostHeader)
    {
        if (! hasOrigin)
            return true;
        const auto origin = originHeader.trim().toLowerCase();
        return origin.startsWith ("http://") && origin.substring (7) == hostHeader.trim().toLowerCase();
    }

    juce::String pathOf (const juce::String& target)
    {
        return target.upToFirstOccurrenceOf ("?", false, false);
    }
} // namespace access

// Creates no record itself; only failed does. A known address is judged by its block alone, even
// when the table is full.
bool TokenLimiter::mayTry (const std::string& address, Clock::time_point now)
{
    const std::scoped_lock guard (lock);
    const auto it = records.find (address);
    if (it != records.end())
        return now >= it->second.blockedUntil;
    // Too many addresses at once: forget the quiet ones; when none is, a new one waits.
    if (records.size() >= maxAddresses)
        forgetOld (now);
    return records.size() < maxAddresses;
}

void TokenLimiter::failed (const std::string& address, Clock::time_point now)
{
    const std::scoped_lock guard (lock);
    ++total;
    auto& r = records[address];
    // The window is fixed, not sliding: it begins with a failure and the count restarts with the
    // first failure after it has run out.
    if (now - r.windowStart >= window)
    {
        r.windowStart = now;
        r.failures = 0;
    }
    if (++r.failures == 1)
        logLine ("Web remote: a wrong token from " + juce::String (address));
    if (r.failures >= maxFailures)
    {
        // A tenth failure 30 s into the window blocks until 90 s. The new window starts together
        // with the block, so both have run out at the same moment.
        r.blockedUntil = now + window;
        r.windowStart = now;
        r.failures = 0;
        logLine ("Web remote: " + juce::String (maxFailures) + " wrong tokens from " + juce::String (address) + "; it is refused for "
                 + juce::String ((int) window.count()) + " s (" + juce::String (total) + " wrong tokens since the start)");
    }
}

int TokenLimiter::failuresSeen() const
{
    const std::scoped_lock guard (lock);
    return total;
}

// The caller holds the lock, which can't be taken twice. A record goes only when its window and
// its block are both over; dropping it earlier would give the address a fresh count.
void TokenLimiter::forgetOld (Clock::time_point now)
{
    for (auto it = records.begin(); it != records.end();)
        it = (now - it->second.windowStart >= window && now >= it->second.blockedUntil) ? records.erase (it) : std::next (it);
}
} // namespace tavo::remote
