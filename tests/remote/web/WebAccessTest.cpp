// Who may use the web remote: the token where a request carries it, the names a listener without
// a token answers, the WebSockets of other sites' pages, and the limit on wrong tokens.
#include "remote/web/WebAccess.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tavo::remote;

TEST (WebAccessTest, TheTokenIsFoundInTheQueryOrTheCookieAndComparedWhole)
{
    struct Case
    {
        const char* target;
        const char* cookie;
        const char* token;
    };
    // Names are matched whole, so notatoken and xtavo_token do not count. The query wins only when
    // its token is not empty: "/?token=" falls back to the cookie. Percent escapes are decoded,
    // a%2Bb giving a+b.
    const Case cases[] = {
        { "/?token=abc", "", "abc" },
        { "/app.js?x=1&token=abc&y=2", "", "abc" },
        { "/ws", "theme=dark; tavo_token=abc", "abc" },
        { "/?token=abc", "tavo_token=other", "abc" },     // the query first
        { "/?notatoken=abc", "", "" },
        { "/?token=", "tavo_token=abc", "abc" },
        { "/", "xtavo_token=abc", "" },
        { "/?token=a%2Bb", "", "a+b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (access::tokenOf (c.target, c.cookie), juce::String (c.token)) << c.target << " | " << c.cookie;

    EXPECT_TRUE (access::sameToken ("k3Jx-9QmZ", "k3Jx-9QmZ"));
    // Nothing, one character short, one too many, and one letter in the other case.
    for (const char* wrong : { "", "k3Jx-9Qm", "k3Jx-9QmZZ", "K3Jx-9QmZ" })
        EXPECT_FALSE (access::sameToken (wrong, "k3Jx-9QmZ")) << wrong;
    EXPECT_FALSE (access::sameToken ("", "")) << "no token is never a match";
}

TEST (WebAccessTest, OnlyLoopbackNamesAndTheirOwnPagesAreServedWithoutAToken)
{
    // The port is optional, letter case is ignored and any 127.x.x.x address counts, but the name
    // must match to its end, so 127.0.0.1.evil.example is refused below.
    for (const char* host : { "localhost", "localhost:8080", "127.0.0.1", "127.0.0.1:80", "127.1.2.3:9", "[::1]:8080", "[::1]", "LocalHost:1" })
        EXPECT_TRUE (access::isLoopbackHost (host)) << host;
    for (const char* host : { "", "evil.example", "evil.example:8080", "127.0.0.1.evil.example", "127.0.0.1.evil.example:80", "10.0.0.5:80", "localhost.evil.example", "[::2]:80", "0.0.0.0" })
        EXPECT_FALSE (access::isLoopbackHost (host)) << host;

    // The flag tells whether the request carried an Origin at all: none is accepted, while one
    // that is present but empty is refused below. Scheme, host and port must all agree.
    EXPECT_TRUE (access::isSameOrigin ({}, false, "127.0.0.1:8080")) << "a program that is not a browser sends none";
    EXPECT_TRUE (access::isSameOrigin ("http://127.0.0.1:8080", true, "127.0.0.1:8080"));
    for (const char* origin : { "http://evil.example", "null", "", "https://127.0.0.1:8080", "http://127.0.0.1:8081", "http://127.0.0.1:8080.evil.example" })
        EXPECT_FALSE (access::isSameOrigin (origin, true, "127.0.0.1:8080")) << origin;

    for (const char* address : { "127.0.0.1", "localhost", "::1", "127.0.0.2" })
        EXPECT_TRUE (access::isLoopback (address)) << address;
    for (const char* address : { "0.0.0.0", "::", "192.168.1.5", "127.0.0.1.example", "" })
        EXPECT_FALSE (access::isLoopback (address)) << address;
}

TEST (WebAccessTest, WrongTokensAreLimitedPerAddressAndLoggedOnce)
{
    LogCapture log;
    TokenLimiter limiter;
    // One fixed time is passed to every call, so the window is tested without waiting.
    const auto start = TokenLimiter::Clock::now();
    int tried = 0;
    for (int i = 0; i < 1000; ++i)
    {
        if (! limiter.mayTry ("10.0.0.9", start))
            continue;
        ++tried;
        limiter.failed ("10.0.0.9", start);
    }
    EXPECT_EQ (tried, TokenLimiter::maxFailures);
    EXPECT_TRUE (limiter.mayTry ("10.0.0.10", start)) << "another address is not held up";
    EXPECT_FALSE (limiter.mayTry ("10.0.0.9", start + TokenLimiter::window - std::chrono::seconds (1)));
    // The block ends exactly when the window has passed; one second earlier it still holds.
    EXPECT_TRUE (limiter.mayTry ("10.0.0.9", start + TokenLimiter::window));
    int logged = 0;
    for (const auto& line : juce::StringArray::fromLines (log.text()))
        logged += line.contains ("wrong token") ? 1 : 0;
    EXPECT_EQ (logged, 2) << log.text(); // the first wrong token, and the block
}
