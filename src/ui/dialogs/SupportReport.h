#pragma once

#include "devices/manager/ConnectionRecord.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class CMidiDevice;

/** What the about box reports, gathered by the window when it opens the box. */
struct SupportFacts
{
    juce::String applicationName, applicationVersion;
    juce::String buildDate;            // "Mar 25 2025"
    juce::String computerDescription;  // the system report, ending with a newline
    juce::Time now;

    std::vector<CMidiDevice*> devices; // the device list, in order
    int numConnections = 0;            // remembered connection records in use
    std::array<ConnectionRecord, maxConnectionRecords> connections;
};

/** The facts of the about box composed once: the text rows it shows, each at its place, and the
    plain-text support report with the same facts and a description of the computer. */
struct SupportReport
{
    struct Row
    {
        juce::String text;
        int y = 0;
    };

    juce::String report;
    std::vector<Row> rows;
    int nextY = 0;        // where the links below the rows start
    int entryCount = 0;   // listed entries; the application keeps it as its connection count

    static SupportReport compose (const SupportFacts& facts);

    static constexpr const char* noticeLine = "Copyright Varkworks. All rights reserved.";
};
