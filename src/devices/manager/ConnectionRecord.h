#pragma once

#include <juce_core/juce_core.h>

/** The identity remembered for one connection slot (0..7) between runs. */
struct ConnectionRecord
{
    juce::uint8 deviceId = 0xFF;
    juce::int32 serialNumber = -1;
    juce::uint8 pcbRev = 0;
    juce::uint16 fwRev = 0;
    juce::uint16 appDate = 0;
    juce::uint8 xbayId = 0xFF;
    juce::int32 xbaySerialNumber = -1;
    juce::uint16 xbayFwRev = 0;
    juce::uint8 xbayPcbRev = 0;
};

constexpr int maxConnectionRecords = 8;
