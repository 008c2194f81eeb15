#include "simulator/StreamScheduler.h"

#include <algorithm>

namespace tavo::sim
{
void StreamScheduler::setRate (double blocksPerSecond)
{
    rate = std::clamp (blocksPerSecond, 0.1, 1000.0);
    intervalMs = 1000.0 / rate;
}

StreamScheduler::Due StreamScheduler::poll (uint8_t hostMode, uint32_t now)
{
    if (! modeSendsMeters (hostMode))
    {
        running = false;
        return {};
    }

    if (! running)
    {
        running = true;
        origin = now;
        nextDue = 0;
    }

    const double elapsed = (double) (uint32_t) (now - origin);
    if (elapsed < nextDue)
        return {};

    nextDue += intervalMs;
    if (elapsed >= nextDue) // fell behind: carry on from now instead of catching up
        nextDue = elapsed + intervalMs;

    // Keep the numbers small on long runs.
    if (nextDue > 1.0e6)
    {
        const auto shift = (uint32_t) elapsed;
        origin += shift;
        nextDue -= shift;
    }
    return { true, modeSendsRta (hostMode) };
}
} // namespace tavo::sim
