#pragma once

#include "simulator/Codec.h"
#include "simulator/MessageFramer.h"
#include "simulator/SimulatedDevice.h"

#include "platform/MillisecondClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace simtest
{
using tavo::sim::Bytes;

/** Collects what a device sends and cuts it into messages, as a host would. */
struct Capture
{
    Bytes raw;
    int writes = 0;

    tavo::sim::SimulatedDevice::Output output()
    {
        return [this] (const uint8_t* b, int n)
        {
            raw.insert (raw.end(), b, b + n);
            ++writes;
        };
    }

    std::vector<Bytes> messages() const
    {
        std::vector<Bytes> out;
        tavo::sim::MessageFramer framer (8192);
        framer.feed (raw.data(), (int) raw.size(), [&] (const uint8_t* m, int n) { out.emplace_back (m, m + n); });
        return out;
    }

    std::vector<tavo::sim::Answer> answers() const
    {
        std::vector<tavo::sim::Answer> out;
        for (auto& m : messages())
            if (auto a = tavo::sim::decodeAnswer (m))
                out.push_back (*a);
        return out;
    }

    /** Start addresses of the answers, in order. */
    std::vector<int> starts() const
    {
        std::vector<int> out;
        for (auto& a : answers())
            out.push_back (a.first);
        return out;
    }

    void clear()
    {
        raw.clear();
        writes = 0;
    }
};

/** A device with a manual clock and its output captured. */
struct DeviceFixture : public ::testing::Test
{
    tavo::ManualClock clock { 100000 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    tavo::sim::SimulatedDevice device;
    Capture out;

    DeviceFixture() { device.setOutput (out.output()); }

    void send (const Bytes& message) { device.receive (message); }

    /** Moves the clock in steps and pumps after each. */
    void run (juce::uint32 ms, juce::uint32 step = 1)
    {
        for (juce::uint32 t = 0; t < ms; t += step)
        {
            clock.advance (step);
            device.pump();
        }
    }
};

inline double wordToDb (uint16_t word)
{
    const int level = word & 0x7FFF;
    return level == 0 ? -200.0 : 20.0 * std::log10 (level / 16384.0);
}
} // namespace simtest
