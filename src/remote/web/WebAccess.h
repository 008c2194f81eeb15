#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <map>
#include <mutex>

namespace tavo::remote
{
/** Who may use the web remote: the token, the Host and Origin headers, and the limit on wrong
    tokens. Used from the server's thread; the limiter is safe from any thread. */
namespace access
{
    /** Whether an address to listen on is loopback ("127.0.0.1", "::1", "localhost"). */
    bool isLoopback (const juce::String& address);

    /** The token given in a request: the query's token=..., else the tavo_token cookie. */
    juce::String tokenOf (const juce::String& target, const juce::String& cookieHeader);

    /** Compares in time independent of where the texts differ. */
    bool sameToken (const juce::String& given, const juce::String& expected);

    /** A Host header naming this machine's loopback ("localhost", "127.0.0.1:8080", "[::1]"):
        what a browser sends to a loopback listener unless a page on another name (DNS
        rebinding) makes it. */
    bool isLoopbackHost (const juce::String& hostHeader);

    /** An Origin header that is the page's own (the scheme http and the Host header's
        name and port), or none (a program other than a browser). */
    bool isSameOrigin (const juce::String& originHeader, bool hasOrigin, const juce::String& hostHeader);

    /** The path of a request target without its query: "/app.js?token=x" is "/app.js". */
    juce::String pathOf (const juce::String& target);
} // namespace access

/** Wrong tokens per peer address: after maxFailures within the window the address is refused
    without a look at its token until the window has passed; each time that starts, one log line. */
class TokenLimiter
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int maxFailures = 10;
    static constexpr std::chrono::seconds window { 60 };
    static constexpr size_t maxAddresses = 1024;

    /** Whether the address may try now. */
    bool mayTry (const std::string& address, Clock::time_point now = Clock::now());
    /** A wrong token from the address. */
    void failed (const std::string& address, Clock::time_point now = Clock::now());
    int failuresSeen() const;

private:
    struct Record
    {
        int failures = 0;
        Clock::time_point windowStart {}, blockedUntil {};
    };
    void forgetOld (Clock::time_point now);

    mutable std::mutex lock;
    std::map<std::string, Record> records;
    int total = 0;
};
} // namespace tavo::remote
