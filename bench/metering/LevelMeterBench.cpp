// One refresh tick of a routing page's meters: 64 meters each get a level and a clip flag, then
// the areas they marked dirty are painted into the window image, as the window would.
#include "ui/metering/LevelMeter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
struct BenchMeter : LevelMeter
{
    void invalidate (juce::Rectangle<int> area) override { dirty = dirty.isEmpty() ? area : dirty.getUnion (area); }
    juce::Rectangle<int> dirty;
};

constexpr int meterCount = 64;

struct Page
{
    Page()
    {
        for (int i = 0; i < meterCount; ++i)
        {
            meters[i].setBounds (0, 0, 14, 152);
            origins[i] = { 4 + 16 * (i % 32), 4 + 160 * (i / 32) };
        }
    }

    void paintDirty()
    {
        juce::Graphics g (window);

        for (int i = 0; i < meterCount; ++i)
        {
            auto& meter = meters[i];

            if (meter.dirty.isEmpty())
                continue;

            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (origins[i]);
            g.reduceClipRegion (meter.dirty);
            meter.paintEntireComponent (g, false);
            meter.dirty = {};
        }
    }

    BenchMeter meters[meterCount];
    juce::Point<int> origins[meterCount];
    juce::Image window { juce::Image::RGB, 16 * 32 + 8, 2 * 160 + 8, true };
};

// Levels like programme material: each meter wanders between about -40 dB and full scale.
juce::uint32 musicLevel (int meter, int tick)
{
    const double dB = -20.0 + 19.0 * std::sin (0.05 * tick + 0.7 * meter) * std::cos (0.013 * tick * (1 + meter % 5));
    return (juce::uint32) juce::jlimit (0.0, 524287.0, 524288.0 * std::pow (10.0, dB / 20.0));
}

void BM_MeterPageTick (benchmark::State& state)
{
    const bool worstCase = state.range (0) != 0;
    juce::ScopedJuceInitialiser_GUI juce;
    Page page;

    // Precomputed levels, so that only the meters are measured.
    constexpr int ticks = 256;
    std::vector<juce::uint32> levels ((size_t) (ticks * meterCount));
    for (int t = 0; t < ticks; ++t)
        for (int m = 0; m < meterCount; ++m)
            levels[(size_t) (t * meterCount + m)] = worstCase ? (t % 2 == 0 ? 0x7FFFFu : 0u) : musicLevel (m, t);

    int tick = 0;
    for (auto _ : state)
    {
        const auto* row = &levels[(size_t) ((tick % ticks) * meterCount)];

        for (int m = 0; m < meterCount; ++m)
        {
            page.meters[m].setLevel (row[m]);
            page.meters[m].setClip (row[m] >= 0x7F000u);
        }

        page.paintDirty();
        ++tick;
    }

    state.SetLabel (worstCase ? "every meter jumps between full scale and silence" : "programme-like levels");
}
} // namespace

BENCHMARK (BM_MeterPageTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
