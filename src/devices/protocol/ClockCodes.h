#pragma once

#include <cstdint>

/** The clock source and sample rate fields of REG_CLOCK and the measured rates of REG_RATE_CODES.
    Clock index 0..4: "Internal", "Word Clock", "Digital In", "ADAT In", "XBay".
    Rate index 0..5: 44100, 48000, 88200, 96000, 176400, 192000 Hz. */
namespace tavo
{
constexpr int numClockSources = 5;
constexpr int numSampleRates = 6;
constexpr uint8_t noClockIndex = 255;
constexpr uint8_t noClockCode = 0xFF;

constexpr uint32_t sampleRates[numSampleRates] = { 44100, 48000, 88200, 96000, 176400, 192000 };

/** REG_CLOCK bits 2..0 for a clock index (0 XBay, 2 Digital In, 4 Word Clock, 5 Internal,
    7 ADAT In); noClockCode for an index outside 0..4. */
constexpr uint8_t clockCodeForIndex (int index)
{
    constexpr uint8_t codes[numClockSources] = { 5, 4, 2, 7, 0 };
    return index >= 0 && index < numClockSources ? codes[index] : noClockCode;
}

/** Clock index of a clock code; noClockIndex for 1, 3 and 6, which name no source. */
constexpr uint8_t clockIndexForCode (uint8_t code)
{
    constexpr uint8_t indices[8] = { 4, noClockIndex, 2, noClockIndex, 1, 0, noClockIndex, 3 };
    return indices[code & 7];
}

constexpr uint8_t clockCodeOf (uint8_t clockRegister) { return clockRegister & 7; }

constexpr uint8_t withClockCode (uint8_t clockRegister, uint8_t code)
{
    return static_cast<uint8_t> ((clockRegister & 0xF8) | (code & 7));
}

/** SynchroLock, REG_CLOCK bit 3. */
constexpr bool synchroLockOf (uint8_t clockRegister) { return (clockRegister & 0x08) != 0; }

constexpr uint8_t withSynchroLock (uint8_t clockRegister, bool on)
{
    return static_cast<uint8_t> ((clockRegister & ~0x08) | (on ? 0x08 : 0));
}

/** REG_XBAY_STATUS bit 0: the card in the expansion bay fixes clock and rate. */
constexpr bool clockFixedByCard (uint8_t xbayStatus) { return (xbayStatus & 1) != 0; }

constexpr uint8_t rateIndexOf (uint8_t clockRegister) { return (clockRegister >> 4) & 7; }

constexpr uint8_t withRateIndex (uint8_t clockRegister, int index)
{
    return static_cast<uint8_t> ((clockRegister & 0x8F) | ((index & 7) << 4));
}

/** Hz of a rate index; 0 outside 0..5. */
constexpr uint32_t sampleRateForIndex (int index)
{
    return index >= 0 && index < numSampleRates ? sampleRates[index] : 0;
}

/** Rate index of a rate in Hz; anything that is not one of the six rates reads as 0. */
constexpr uint8_t rateIndexForSampleRate (uint32_t hz)
{
    for (int i = 1; i < numSampleRates; ++i)
        if (sampleRates[i] == hz)
            return static_cast<uint8_t> (i);
    return 0;
}

/** Inputs whose rate the device measures, in the order of their codes in REG_RATE_CODES. */
enum MeasuredInput
{
    measuredCurrentClock = 0,
    measuredWordClock = 1,
    measuredDigitalIn = 2,
    measuredXBay = 3,
    measuredAdatIn = 4
};

/** The 3-bit code of a measured input in the 16-bit REG_RATE_CODES value. */
constexpr uint8_t measuredRateCode (uint16_t rateCodes, int input)
{
    return static_cast<uint8_t> ((rateCodes >> (3 * input)) & 7);
}

/** Measured rate in Hz: 0 when there is no signal (codes 6 and 7); an input outside 0..4 gives 44100. */
constexpr uint32_t measuredRateHz (uint16_t rateCodes, int input)
{
    if (input < 0 || input > 4)
        return sampleRates[0];
    const auto code = measuredRateCode (rateCodes, input);
    return code < numSampleRates ? sampleRates[code] : 0;
}

static_assert (clockIndexForCode (clockCodeForIndex (3)) == 3 && rateIndexForSampleRate (44100) == 0);
} // namespace tavo
