/*
 * Invents input levels as a function of time and works out what the meters and RTA bands show for
 * them. update takes the input amplitudes, passes them through the gains, mutes and dims held in
 * the registers, and writes the results back into the same registers as words with the low byte
 * first. Levels are linear amplitudes between the steps; decibels appear just where a level is set
 * up or a gain code is read.
 */
#include "simulator/SignalModel.h"

#include <algorithm>
#include <cmath>

namespace tavo::sim
{
namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr int overloadingInput = 7; // one hot source, so that clip indicators have something to show

    double dbToAmplitude (double db) { return std::pow (10.0, db / 20.0); }

    // A small fixed hash, so every channel gets its own but repeatable character.
    double unitNoise (int channel, int salt)
    {
        // Unsigned, so that the multiplication may wrap; the result runs from 0 to 0.9999.
        uint32_t x = (uint32_t) (channel * 7919 + salt * 104729 + 12345);
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        return (double) (x % 10000) / 10000.0;
    }

    // The index is masked to its low three bits, so callers can pass a full channel number, but
    // the address must already point at the right byte.
    bool bit (const RegisterModel& r, int address, int index) { return ((r.get (address) >> (index & 7)) & 1) != 0; }

    void putWord (RegisterModel& r, int address, uint16_t word)
    {
        r.set (address, (uint8_t) (word & 0xFF));
        r.set (address + 1, (uint8_t) (word >> 8));
    }

    /** Relative band weights (summing to 1) of a music-like spectrum that moves over time. */
    std::array<double, reg::rtaBands> spectrum (uint32_t now, int channel)
    {
        std::array<double, reg::rtaBands> w {};
        double sum = 0;
        const double t = (double) now;
        for (int b = 0; b < reg::rtaBands; ++b)
        {
            // Falls 1.5 dB per band below band 5 and 0.9 dB per band above band 8, so band 0 sits
            // at -7.5 dB before the 3 dB sway. The sway's period grows with the band, which keeps
            // the bands from moving in step.
            const double shapeDb = -1.5 * std::max (0, 5 - b) - 0.9 * std::max (0, b - 8)
                                   + 3.0 * std::sin (twoPi * t / (700.0 + 37.0 * b) + 1.7 * b + channel);
            // Divided by 10 and not 20, because the weights share out power, not amplitude.
            w[(size_t) b] = std::pow (10.0, shapeDb / 10.0);
            sum += w[(size_t) b];
        }
        for (auto& v : w)
            v /= sum;
        return w;
    }

    void writeBands (RegisterModel& r, int base, double amplitude, uint32_t now, int channel)
    {
        const auto weights = spectrum (now, channel);
        const double power = amplitude * amplitude;
        for (int b = 0; b < reg::rtaBands; ++b)
        {
            // An amplitude of 0.5 and a weight of 0.1 give 1638. The limit is needed because
            // amplitudes may exceed 1.0, and a larger value would not fit the 16-bit word.
            const double e = std::min (65535.0, std::round (65535.0 * power * weights[(size_t) b]));
            putWord (r, base + 2 * b, (uint16_t) e);
        }
    }
} // namespace

SignalModel::SignalModel()
{
    for (int c = 0; c < reg::mixInputs; ++c)
    {
        auto& p = programmes[(size_t) c];
        // A different salt for each property keeps them unrelated; the base level falls between
        // -38 and -14 dB.
        p.baseDb = -38.0 + 24.0 * unitNoise (c, 1);
        p.slowDepthDb = 3.0 + 7.0 * unitNoise (c, 2);
        p.slowPeriodMs = 2000.0 + 7000.0 * unitNoise (c, 3);
        p.fastDepthDb = 2.0 + 4.0 * unitNoise (c, 4);
        p.fastPeriodMs = 150.0 + 500.0 * unitNoise (c, 5);
        p.phase = twoPi * unitNoise (c, 6);
    }
    // Can peak at -9 + 6 + 4 = +1 dB, just over full scale, so the overload comes and goes.
    programmes[overloadingInput] = { -9.0, 6.0, 5300.0, 4.0, 310.0, 0.4 };
}

void SignalModel::setInputLevel (int channel, std::optional<double> dbfs)
{
    if (channel >= 0 && channel < reg::mixInputs)
        pinned[(size_t) channel] = dbfs;
}

std::array<double, reg::mixInputs> SignalModel::inputAmplitudes (uint32_t now) const
{
    std::array<double, reg::mixInputs> a {};
    const double t = (double) now;
    for (int c = 0; c < reg::mixInputs; ++c)
    {
        if (pinned[(size_t) c].has_value())
        {
            a[(size_t) c] = dbToAmplitude (*pinned[(size_t) c]);
            continue;
        }
        const auto& p = programmes[(size_t) c];
        const double slow = std::sin (twoPi * t / p.slowPeriodMs + p.phase);
        // Stretches the rectified sine back to -1..1, which gives sharp dips and two swells per
        // fastPeriodMs.
        const double fast = 2.0 * std::abs (std::sin (twoPi * t / p.fastPeriodMs + 2.0 * p.phase)) - 1.0;
        a[(size_t) c] = dbToAmplitude (p.baseDb + p.slowDepthDb * slow + p.fastDepthDb * fast);
    }
    return a;
}

double SignalModel::gainOfCode (uint8_t code)
{
    if (code >= reg::levelCodeOff)
        return 0.0;
    // Higher codes are quieter: 24 gives 1.0 and 64 gives -20 dB, a factor of 0.1.
    return dbToAmplitude (0.5 * (reg::levelCodeZeroDb - (int) code));
}

std::array<double, reg::mixOutputs> SignalModel::mix (const RegisterModel& r, const std::array<double, reg::mixInputs>& inputs)
{
    std::array<double, reg::mixOutputs> out {};
    for (int o = 0; o < reg::mixOutputs; ++o)
    {
        // A muted output keeps the 0 it was initialised with.
        if (bit (r, reg::outMute + (o >> 3), o))
            continue;

        double power = 0;
        for (int i = 0; i < reg::mixInputs; ++i)
        {
            if (bit (r, reg::mixMuteAddress (o, i), i))
                continue;
            const double a = inputs[(size_t) i] * gainOfCode (r.get (reg::mixVolumeAddress (o, i)));
            power += a * a; // independent programmes add in power
        }

        double gain = gainOfCode (r.get (reg::outVolume + o));
        if (bit (r, reg::outDim + (o >> 3), o))
            gain *= dbToAmplitude (dimDb);
        // Two inputs arriving at 0.5 each give about 0.71 at unity gain, not 1.0.
        out[(size_t) o] = std::sqrt (power) * gain;
    }
    return out;
}

uint16_t SignalModel::meterWord (double amplitude)
{
    // From full scale up the word stays at 0xC000, so it does not tell how far over the signal is.
    // Half scale gives 0x2000 below.
    if (amplitude >= 1.0)
        return 0x8000 | 0x4000;
    return (uint16_t) std::lround (std::max (0.0, amplitude) * 0x4000);
}

void SignalModel::update (RegisterModel& r, uint32_t now) const
{
    const auto inputs = inputAmplitudes (now);
    const auto outputs = mix (r, inputs);
    for (int c = 0; c < reg::mixInputs; ++c)
        putWord (r, reg::inputMeters + 2 * c, meterWord (inputs[(size_t) c]));
    for (int k = 0; k < reg::mixOutputs; ++k)
        putWord (r, reg::outputMeters + 2 * k, meterWord (outputs[(size_t) k]));

    // Bit 5 chooses inputs over outputs and bits 0 to 4 name the left channel: 0x22 shows inputs 2
    // and 3.
    const uint8_t source = r.get (reg::rtaSource);
    const bool fromInputs = (source & 0x20) != 0;
    const int left = source & 0x1F;
    const int right = std::min (left + 1, reg::mixInputs - 1);
    // Compiles only while inputs and outputs are equal in number, since both arrays must have one
    // type.
    const auto& levels = fromInputs ? inputs : outputs;
    writeBands (r, reg::rtaLeft, levels[(size_t) left], now, left);
    writeBands (r, reg::rtaRight, levels[(size_t) right], now, right);
}
} // namespace tavo::sim
