// Recording one step of the undo history from the transaction a gesture ends with: one fader
// (one output volume), and a Ctrl-drag of a source fader over every source strip (28 mix values
// of one output pair, two crosspoint gains each). The history is full (500 steps), so each
// recording also drops the oldest step, as it does in a long session.
#include "devices/manager/UndoHistory.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterAddresses.h"
#include "support/SysExAnswers.h"

#include <benchmark/benchmark.h>

using tavo::testing::makeAnswer;

namespace
{
/** A Tavo of board 4 whose image is filled by answers, as the service routine would, without a link. */
struct Device : CMidiDevice
{
    Device()
    {
        take (tavo::testing::makeBoard4StatusAnswer());
        // The image after the gesture: every gain and the volume at code 64 (-20 dB).
        for (int o = 0; o < 32; ++o)
            take (makeAnswer ((uint16_t) (1024 + 32 * o), std::vector<uint8_t> (32, 64), true));
        take (makeAnswer (tavo::outputVolumeAddress (4), { 64 }, true));
    }
    bool Poll (bool) override { return true; }
    void take (const std::vector<uint8_t>& answer) { ParseMessage (answer.data(), (int) answer.size()); }
};

void record (benchmark::State& state, const tavo::RegisterTransaction& transaction)
{
    Device device;
    tavo::UndoHistory history;
    history.attach (device);
    for (int i = 0; i < tavo::UndoHistory::maxSteps; ++i)
        history.record (transaction);
    for (auto _ : state)
        history.record (transaction);
    state.counters["values"] = (double) tavo::values::valuesChangedBy (transaction).size();
    state.counters["bytes"] = (double) history.getBytes();
}

void BM_RecordOneFader (benchmark::State& state)
{
    record (state, { "Monitor Out L volume", { { tavo::outputVolumeAddress (4), 24, 64, tavo::ChangeOrigin::write } } });
}

void BM_RecordCtrlDragOverEverySourceStrip (benchmark::State& state)
{
    tavo::RegisterTransaction t { "Line In L -> Monitor Out", {} };
    for (int source = 0; source < 32; ++source)
        for (int side = 0; side < 2; ++side)
            t.changes.push_back ({ tavo::mixVolumeAddress (4 + side, source), 24, 64, tavo::ChangeOrigin::write });
    record (state, t);
}
} // namespace

BENCHMARK (BM_RecordOneFader);
BENCHMARK (BM_RecordCtrlDragOverEverySourceStrip);

