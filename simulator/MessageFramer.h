#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tavo::sim
{
/** Cuts a byte stream that may arrive in pieces of any size into messages F0 .. F7.
    Bytes outside a message are skipped; an F0 inside a message starts a new one; a message
    longer than the limit is dropped whole. */
class MessageFramer
{
public:
    using Handler = std::function<void (const uint8_t* message, int length)>;

    explicit MessageFramer (int maximumLength = 64) : limit (maximumLength) {}

    void feed (const uint8_t* bytes, int length, const Handler& onMessage);
    void reset();

    /** Bytes skipped or dropped since construction: garbage between messages, cut messages. */
    int getDiscardedCount() const { return discarded; }

private:
    std::vector<uint8_t> current;
    bool inMessage = false, overlong = false;
    int limit;
    int discarded = 0;
};
} // namespace tavo::sim
