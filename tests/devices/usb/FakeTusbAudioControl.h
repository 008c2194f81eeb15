#pragma once

#include <cstdint>

/** Control functions that the fake USB driver library exports besides the 27 entry points, so a
    test can set up the simulated device and look at what the program did to it. */
struct FakeTusbConfig
{
    int checkApiResult = 1;           // what TUSBAUDIO_CheckApiVersion answers (0: incompatible)
    uint32_t enumerateStatus = 0;     // what TUSBAUDIO_EnumerateDevices answers
    uint32_t deviceCount = 1;
    uint32_t openStatus = 0;          // what TUSBAUDIO_OpenDeviceByIndex answers
    uint32_t currentRate = 48000;
};

struct FakeTusbState
{
    uint32_t currentRate;
    int openDevices;                  // opened and not yet closed
    uint32_t checkedMajor, checkedMinor;
    uint32_t lastOpenedIndex;
};

constexpr uint32_t fakeTusbRateRejected = 0xE0001010;

using FakeTusbConfigureFn = void (*) (const FakeTusbConfig*);
using FakeTusbGetStateFn = void (*) (FakeTusbState*);
