#pragma once

#include "app/ConnectionRecord.h"

class CMidiDevice;

/** The connection record remembered for a found device, from its register image. */
ConnectionRecord makeConnectionRecord (CMidiDevice& device);

/** A device of the current generation: board revision 4 or later (register 11 >= 0x40) or
    firmware major version 7 or later. Older devices have no analyser page. */
bool isCurrentGeneration (CMidiDevice& device);

/** The reporting mode (register 27) a found device is given: current devices (board revision 4
    or later, or firmware 7 or later) stream meters (6) or meters and analyser (10, on the
    analyser page); older devices get 1. */
juce::uint8 reportingModeFor (CMidiDevice& device, bool showingAnalyserPage);
