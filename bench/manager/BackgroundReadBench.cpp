// The background reads that find changes made on the converter itself: the link traffic of one
// whole cycle against the meter stream, and the CPU of its parts (planning a cycle, taking in
// one answer that changed nothing, with the undo history listening as in the program).
#include "devices/manager/BackgroundRead.h"
#include "devices/manager/UndoHistory.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/SysExFormat.h"
#include "support/SysExAnswers.h"

#include <benchmark/benchmark.h>

using tavo::testing::makeAnswer;

namespace
{
/** A Tavo of board 4 with long addressing and the phones output, its image filled by answers. */
struct Device : CMidiDevice
{
    Device()
    {
        take (tavo::testing::makeBoard4StatusAnswer());
        SetLongAddressing (true);
    }
    bool Poll (bool) override { return true; }
    void take (const std::vector<uint8_t>& answer) { ParseMessage (answer.data(), (int) answer.size()); }
};

/** Bytes on the wire for one read: the request and the answer, in the form the host uses. */
int wireBytes (const tavo::RegisterBlock& b)
{
    const bool longForm = b.first > 255;
    const int request = longForm ? tavo::sysex::longReadSize : tavo::sysex::shortMessageSize;
    const int answer = (int) makeAnswer (b.first, std::vector<uint8_t> ((size_t) (b.last - b.first + 1), 1), longForm).size();
    return request + answer;
}

void BM_TrafficOfOneCycle (benchmark::State& state)
{
    Device device;
    std::vector<tavo::RegisterBlock> plan;
    for (auto _ : state)
        benchmark::DoNotOptimize (plan = tavo::BackgroundRead::planFor (device));
    int bytes = 0, registers = 0;
    for (const auto& b : plan)
    {
        bytes += wireBytes (b);
        registers += b.last - b.first + 1;
    }
    const double perSecond = bytes * 1000.0 / tavo::BackgroundRead::cycleMs;
    const double meterBlock = (double) tavo::testing::makeMeterAnswer (1).size();
    state.counters["requests"] = (double) plan.size();
    state.counters["registers"] = registers;
    state.counters["bytes_per_s"] = perSecond;
    state.counters["meter_bytes_per_s_at_30"] = meterBlock * 30;
    state.counters["share_at_30_%"] = 100.0 * perSecond / (meterBlock * 30);
    state.counters["share_at_1_%"] = 100.0 * perSecond / meterBlock;
}

void BM_TakeInOneUnchangedAnswer (benchmark::State& state)
{
    Device device;
    tavo::UndoHistory history;
    history.attach (device);
    const auto plan = tavo::BackgroundRead::planFor (device);
    // The largest read of a cycle, answered with what the image holds.
    auto largest = plan.front();
    for (const auto& b : plan)
        if (b.last - b.first > largest.last - largest.first)
            largest = b;
    const std::vector<uint8_t> values (device.GetImage() + largest.first, device.GetImage() + largest.last + 1);
    const auto answer = makeAnswer (largest.first, values, largest.first > 255);
    for (auto _ : state)
        device.take (answer);
    state.counters["registers"] = largest.last - largest.first + 1;
}
} // namespace

BENCHMARK (BM_TrafficOfOneCycle);
BENCHMARK (BM_TakeInOneUnchangedAnswer);
BENCHMARK_MAIN();
