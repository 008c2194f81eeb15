/*
 * Splits incoming bytes into messages and hands complete ones to a handler. A partial message
 * stays in the object between feed() calls, so each stream needs a framer of its own.
 */
#include "simulator/MessageFramer.h"

#include "simulator/Codec.h"

namespace tavo::sim
{
void MessageFramer::feed (const uint8_t* bytes, int length, const Handler& onMessage)
{
    for (int i = 0; i < length; ++i)
    {
        const uint8_t b = bytes[i];
        if (b == sysex::start)
        {
            if (inMessage)
                discarded += (int) current.size();
            current.assign (1, b);
            inMessage = true;
            overlong = false;
            continue;
        }
        if (! inMessage)
        {
            ++discarded;
            continue;
        }
        if (overlong)
        {
            ++discarded;
        }
        else if ((int) current.size() < limit)
        {
            current.push_back (b);
        }
        else
        {
            // With a limit of 64, the 65th byte drops the message: the 64 stored bytes and this
            // one are counted here, later ones singly.
            discarded += (int) current.size() + 1;
            current.clear();
            overlong = true;
        }

        if (b == sysex::end)
        {
            // The pointer refers to current, which is cleared next, so the handler must copy what
            // it keeps and not call feed() or reset().
            if (! overlong && onMessage)
                onMessage (current.data(), (int) current.size());
            current.clear();
            inMessage = overlong = false;
        }
    }
}

void MessageFramer::reset()
{
    current.clear();
    inMessage = overlong = false;
}
} // namespace tavo::sim
