#pragma once

/** How the bands of the analyser pages move: whether a peak marker resets itself (else it stays
    until "Reset") and how many rows the bar falls per update (1, 2 or 3). The pages of all
    devices share one value, which the settings keep once. */
struct RtaBallistics
{
    bool autoReset = true;
    int decayRate = 2;
};
