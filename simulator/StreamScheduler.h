#pragma once

#include <cstdint>

namespace tavo::sim
{
/** When the device sends its meter and RTA blocks on its own. The host-mode register decides
    what flows (0: nothing; 1 and 6: meters; 10: meters and RTA); the rate decides how often.
    A late caller gets one set of blocks, never a burst of the ones it missed. */
class StreamScheduler
{
public:
    explicit StreamScheduler (double blocksPerSecond = 30.0) { setRate (blocksPerSecond); }

    void setRate (double blocksPerSecond);
    double getRate() const { return rate; }

    struct Due
    {
        bool meters = false, rta = false;
    };

    /** What is due now; moves the schedule on. */
    Due poll (uint8_t hostMode, uint32_t now);

    static bool modeSendsMeters (uint8_t hostMode) { return hostMode == 1 || hostMode == 6 || hostMode == 10; }
    static bool modeSendsRta (uint8_t hostMode) { return hostMode == 10; }

private:
    double rate = 30.0, intervalMs = 1000.0 / 30.0;
    bool running = false;
    uint32_t origin = 0;
    double nextDue = 0; // milliseconds after origin
};
} // namespace tavo::sim
