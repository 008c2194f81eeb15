#include "ReceivePathHarness.h"

#include "devices/protocol/CSysExRegisters.h"
#include "devices/protocol/InMemoryLink.h"
#include "platform/MillisecondClock.h"

#include <algorithm>

namespace tavo::fuzzing
{
namespace
{
class Engine : public CSysExRegisters
{
public:
    using CSysExRegisters::AttachLink;
    using CSysExRegisters::SetLongAddressing;

    bool Poll (bool) override { return true; }
    int queued() const { return receiveQueue.GetCount(); }
};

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

void countChange (void* calls, void*) { ++*static_cast<int*> (calls); }
} // namespace

bool runReceivePath (const uint8_t* data, size_t size)
{
    if (size < 2)
        return true;

    Plan plan ((uint32_t) data[0] << 8 | data[1]);
    const uint8_t* stream = data + 2;
    const size_t length = size - 2;

    ManualClock clock (plan.next());
    ScopedMillisecondClock scopedClock (clock);

    InMemoryLink link;
    link.Start (0);
    Engine engine;
    engine.AttachLink (&link, 0);
    engine.SetLongAddressing ((plan.next() & 1) != 0);
    int changes = 0;
    engine.SetChangeCallback (128, 640, countChange, &changes, nullptr);

    // The whole stream as one message too: decoding must stay inside what it is given.
    engine.ParseMessage (stream, (int) length);

    // While a wait runs, the device's reply to each request is the next piece of the stream.
    size_t position = 0;
    link.setWriteCallback ([&] (uint16_t, const uint8_t*, int) {
        const size_t n = std::min<size_t> (plan.next() % 300, length - position);
        link.deliver (0, stream + position, (int) n);
        position += n;
    });

    int waits = 0;
    bool ok = true;
    for (int round = 0; position < length && round < 4096; ++round)
    {
        const uint32_t r = plan.next();
        const size_t chunk = std::min<size_t> (r % 6000, length - position);
        link.deliver (0, stream + position, (int) chunk);
        position += chunk;

        switch ((r >> 16) & 15)
        {
            case 0: clock.advance (plan.next() % 4000); break;
            case 1: link.setBroken (true); break;
            case 2: link.Stop (0); break;
            case 3:
                if (waits++ < 2)
                {
                    clock.setStepPerReading (7); // lets the busy wait run out of time
                    const auto first = (uint16_t) plan.next();
                    engine.WaitForResponse (first, (uint16_t) (first + plan.next() % 300));
                    clock.setStepPerReading (0);
                    ok = ok && ! engine.IsWaiting();
                }
                break;
            default: clock.advance (16); break;
        }

        engine.Service();
        link.setBroken (false);

        // A5 never stays in register 27, and what waits in the queue is always less than one
        // longest message, so the next chunk has room.
        ok = ok && engine.GetRegister (27) != 0xA5 && engine.queued() < CSysExRegisters::maxChunk;
    }
    return ok;
}
} // namespace tavo::fuzzing
