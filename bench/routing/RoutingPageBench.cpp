// One refresh tick of a routing page: the adapter panel, the 40 output strips and the 28 source
// strips mirrored from the device's register image (64 meters, every fader, knob, readout and
// button), first with nothing changed, then with a new meter block before each tick and the
// meters' areas painted into a window image as the window would.
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/InMemoryLink.h"
#include "support/SysExAnswers.h"
#include "ui/DevicePageOwner.h"
#include "ui/metering/LevelMeter.h"
#include "ui/routing/MonitorSource.h"

#include <benchmark/benchmark.h>

#include <cmath>

using tavo::testing::makeAnswer;

namespace
{
/** A device whose image is filled by answers, as the service routine would, without a link. */
struct Device : CMidiDevice
{
    bool Poll (bool) override { return true; }
    void take (const std::vector<uint8_t>& answer) { ParseMessage (answer.data(), (int) answer.size()); }
};

struct Owner : DevicePageOwner
{
    CMidiDevice* getDeviceAt (int index) override { return index == 0 ? device : nullptr; }
    CMidiDevice* getCurrentDevice() override { return device; }
    void setPage (tavo::Page) override {}
    bool isAdapterShown() const override { return true; }
    void setAdapterShown (bool) override {}
    bool isXBayShown() const override { return true; }
    void setXBayShown (bool) override {}
    void layoutDevicePages() override {}
    void holdRateSelector (juce::ComboBox&, juce::uint32) override {}
    CMidiDevice* device = nullptr;
};

/** A Tavo of board 4 with a factory-like mix: each source at 0 dB on its own output. */
void identityAndMix (Device& d)
{
    d.take (tavo::testing::makeBoard4StatusAnswer());
    for (int o = 0; o < 32; ++o)
    {
        std::vector<uint8_t> gains (32, 216);
        gains[(size_t) o] = 24;
        d.take (makeAnswer ((uint16_t) (1024 + 32 * o), gains, true));
    }
}

std::vector<uint8_t> meterBlock (int tick)
{
    std::vector<uint8_t> words (128);
    for (int c = 0; c < 64; ++c)
    {
        const double dB = -20.0 + 19.0 * std::sin (0.05 * tick + 0.7 * c);
        const auto word = (int) juce::jlimit (0.0, 16383.0, 16384.0 * std::pow (10.0, dB / 20.0));
        words[(size_t) (2 * c)] = (uint8_t) (word & 0xFF);
        words[(size_t) (2 * c + 1)] = (uint8_t) (word >> 8);
    }
    return makeAnswer (128, words, false);
}

void BM_RoutingPageRefresh (benchmark::State& state)
{
    const bool streaming = state.range (0) != 0;
    juce::ScopedJuceInitialiser_GUI juce;
    Device device;
    identityAndMix (device);
    Owner owner;
    owner.device = &device;
    MonitorSource page (owner, 0);
    page.refresh();
    juce::Image window (juce::Image::RGB, page.getWidth(), page.getHeight(), true);

    std::vector<std::vector<uint8_t>> blocks;
    for (int t = 0; t < 64; ++t)
        blocks.push_back (meterBlock (t));

    std::vector<juce::Rectangle<int>> meterAreas;
    for (auto* c : page.getChildren())
        for (auto* meter : c->getChildren())
            if (dynamic_cast<LevelMeter*> (meter) != nullptr && meter->isVisible())
                meterAreas.push_back (page.getLocalArea (c, meter->getBounds()));

    int tick = 0;
    for (auto _ : state)
    {
        if (streaming)
            device.take (blocks[(size_t) (tick++ % 64)]);
        page.refresh();
        if (streaming)
        {
            juce::Graphics g (window);
            for (auto area : meterAreas)
            {
                juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (area);
                page.paintEntireComponent (g, false);
            }
        }
    }
    state.SetLabel (streaming ? juce::String (meterAreas.size()).toStdString() + " meters streaming, their areas painted"
                              : "nothing changed");
}
} // namespace

BENCHMARK (BM_RoutingPageRefresh)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
