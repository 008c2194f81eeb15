// How fast received bytes become register values: the whole receive path of the engine
// (link read, queue, F0/F7 search, extraction, unpacking into the image) for a stream of meter
// answers, and the cost of one 128-register answer.

#include "devices/protocol/CSysExRegisters.h"
#include "devices/protocol/InMemoryLink.h"
#include "support/SysExAnswers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace
{
class Engine : public CSysExRegisters
{
public:
    using CSysExRegisters::AttachLink;
    bool Poll (bool) override { return true; }
};

/** A connection that hands out a fixed byte stream over and over, a set number of bytes per
    tick, so that only the engine's own work is measured. */
class StreamLink : public InMemoryLink
{
public:
    explicit StreamLink (std::vector<uint8_t> bytes) : stream (std::move (bytes)) { Start (0); }

    void allow (int bytes) { available = bytes; }

    bool Read (uint16_t, uint8_t* buffer, int capacity, int& bytesRead) override
    {
        bytesRead = std::min (capacity, available);
        for (int done = 0; done < bytesRead;)
        {
            const int n = std::min (bytesRead - done, (int) (stream.size() - position));
            std::memcpy (buffer + done, stream.data() + position, (size_t) n);
            done += n;
            position = (position + (size_t) n) % stream.size();
        }
        available -= bytesRead;
        return true;
    }

private:
    std::vector<uint8_t> stream;
    size_t position = 0;
    int available = 0;
};

std::vector<uint8_t> meterStream (int answers)
{
    std::vector<uint8_t> stream;
    for (int k = 0; k < answers; ++k)
    {
        const auto m = tavo::testing::makeMeterAnswer ((uint8_t) k);
        stream.insert (stream.end(), m.begin(), m.end());
    }
    return stream;
}

// Bytes per tick: what arrives between two services, cut wherever it falls.
void receiveMeterStream (benchmark::State& state)
{
    const auto stream = meterStream (64);
    StreamLink link (stream);
    Engine engine;
    engine.AttachLink (&link, 0);
    const int perTick = (int) state.range (0);

    for (auto _ : state)
    {
        link.allow (perTick);
        engine.Service();
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * perTick);
    state.counters["answers/s"] = benchmark::Counter ((double) engine.GetAnswerCount(), benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize (engine.GetRegister (200));
}
BENCHMARK (receiveMeterStream)->Arg (1024)->Arg (4095)->Arg (8000);

// The same through the in-memory link, whose own locked queue the bytes pass first.
void receiveMeterStreamThroughInMemoryLink (benchmark::State& state)
{
    const auto stream = meterStream (25); // 3950 bytes: one read per tick
    InMemoryLink link;
    link.Start (0);
    Engine engine;
    engine.AttachLink (&link, 0);

    for (auto _ : state)
    {
        link.deliver (0, stream);
        engine.Service();
    }

    state.SetBytesProcessed ((int64_t) (state.iterations() * stream.size()));
}
BENCHMARK (receiveMeterStreamThroughInMemoryLink);

// One 128-register answer from the link into the image.
void serviceOneMeterAnswer (benchmark::State& state)
{
    const auto answer = tavo::testing::makeMeterAnswer (7);
    StreamLink link (answer);
    Engine engine;
    engine.AttachLink (&link, 0);

    for (auto _ : state)
    {
        link.allow ((int) answer.size());
        engine.Service();
    }

    state.SetBytesProcessed ((int64_t) (state.iterations() * answer.size()));
}
BENCHMARK (serviceOneMeterAnswer);

// Decoding alone: one 128-register answer already cut out of the stream.
void parseOneMeterAnswer (benchmark::State& state)
{
    const auto answer = tavo::testing::makeMeterAnswer (7);
    Engine engine;

    for (auto _ : state)
        benchmark::DoNotOptimize (engine.ParseMessage (answer.data(), (int) answer.size()));

    state.SetBytesProcessed ((int64_t) (state.iterations() * answer.size()));
}
BENCHMARK (parseOneMeterAnswer);
} // namespace

BENCHMARK_MAIN();
