#pragma once

#include "simulator/RegisterModel.h"

#include <array>
#include <optional>

namespace tavo::sim
{
/** What the meters show. Every input carries a synthetic programme with its own level and
    movement; each mixer output is the power sum of the inputs through the crosspoint gains and
    mutes, then the output volume, mute and dim. The RTA bands spread the power of the pair that
    the RTA source register selects over 30 bands with a moving, music-like spectrum.
    Everything is a function of time, so runs are repeatable. */
class SignalModel
{
public:
    SignalModel();

    /** Holds an input at a steady level in dBFS (no movement); nullopt returns it to its programme. */
    void setInputLevel (int channel, std::optional<double> dbfs);

    /** Input amplitudes (1.0 = full scale) at the given time. */
    std::array<double, reg::mixInputs> inputAmplitudes (uint32_t now) const;

    /** Output amplitudes for those inputs through the mixer and output registers. */
    static std::array<double, reg::mixOutputs> mix (const RegisterModel& registers, const std::array<double, reg::mixInputs>& inputs);

    /** Computes meters and RTA bands for this moment and stores them in the registers. */
    void update (RegisterModel& registers, uint32_t now) const;

    /** The 16-bit meter word: 0x4000 is full scale, bit 15 flags an overload. */
    static uint16_t meterWord (double amplitude);

    /** Gain of a level code (24 = 0 dB, half-dB steps; 216 and above is off). */
    static double gainOfCode (uint8_t code);

    static constexpr double dimDb = -20.0;

private:
    struct Programme
    {
        double baseDb, slowDepthDb, slowPeriodMs, fastDepthDb, fastPeriodMs, phase;
    };

    std::array<Programme, reg::mixInputs> programmes;
    std::array<std::optional<double>, reg::mixInputs> pinned;
};
} // namespace tavo::sim
