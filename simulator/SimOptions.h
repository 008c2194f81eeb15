#pragma once

#include "simulator/SimulatedDevice.h"

#include <juce_core/juce_core.h>

namespace tavo::sim
{
/** What tavo-sim was asked to do. */
struct SimOptions
{
    SimulatedDevice::Options device;

    bool tcp = false;
    juce::String tcpAddress { "127.0.0.1" };
    juce::StringArray danteAddresses; // one simulated unit per address
    int dantePort = 5645;

    juce::String recordFile;
    bool verbose = false;
    bool help = false;
};

struct ParsedCommandLine
{
    SimOptions options;
    juce::String error; // empty when the command line is good
};

/** Reads the arguments (without the program name). */
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments);

/** The --help text. */
juce::String usageText();
} // namespace tavo::sim
