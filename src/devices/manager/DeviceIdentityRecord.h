#pragma once

#include "devices/manager/ConnectionRecord.h"

class CMidiDevice;

/** The connection record remembered for a found device, from its register image. */
ConnectionRecord makeConnectionRecord (CMidiDevice& device);

/** The host mode a found device is given: devices with the extended mode
    (CMidiDevice::SupportsExtendedMode) stream meters (6) or meters and analyser (10, on the
    analyser page); older devices, which have no analyser page, get 1. */
juce::uint8 reportingModeFor (CMidiDevice& device, bool showingAnalyserPage);
