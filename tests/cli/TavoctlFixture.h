#pragma once

#include "cli/Commands.h"
#include "platform/MillisecondClock.h"
#include "support/SimulatedLinks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

/** tavoctl run in process against simulated converters behind the TCP/IP link, with a manual
    clock: every pause between service rounds moves the clock 16 ms and lets the devices run. The
    application's settings enable TCP/IP alone, where the converters are. */
class TavoctlFixture : public ::testing::Test
{
protected:
    TavoctlFixture()
    {
        settingsFile.getFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                "  <VALUE name=\"ValidConnections\" val=\"16\"/>\n</PROPERTIES>\n");
    }

    struct Result
    {
        int code;
        std::string out, err;
    };

    tavo::sim::SimulatedDevice& addDevice (const tavo::sim::IdentityOptions& identity = {})
    {
        tavo::sim::SimulatedDevice::Options options;
        options.identity = identity;
        devices.push_back (std::make_unique<tavo::sim::SimulatedDevice> (options));
        links.tcpip.push_back (devices.back().get());
        return *devices.back();
    }

    /** Runs one command line; words in double quotes stay together. */
    Result run (const juce::String& commandLine)
    {
        auto words = juce::StringArray::fromTokens (commandLine, " ", "\"");
        for (auto& w : words)
            w = w.unquoted();
        words.removeEmptyStrings();

        std::ostringstream out, err;
        tavo::cli::Environment env { links, out, err, [this]
                                     { pause(); },
                                     [this]
                                     { return stopSignal(); },
                                     settingsFile.getFile() };
        rounds = 0;
        const int code = tavo::cli::runTavoctl (words, env);
        return { code, out.str(), err.str() };
    }

    void pause()
    {
        ++rounds;
        clock.advance (16);
        links.pump();
        if (onPause)
            onPause (rounds);
    }

    int stopSignal() { return signalAt > 0 && rounds >= signalAt ? SIGINT : 0; }

    /** What the device heard since the mark, as "write 27 = 6", "command 2", ... */
    static juce::StringArray heardSince (tavo::sim::SimulatedDevice& device, int mark)
    {
        auto lines = simlinks::heard (device);
        lines.removeRange (0, mark);
        return lines;
    }

    tavo::ManualClock clock { 100000, 1 };
    tavo::ScopedMillisecondClock installedClock { clock };
    std::vector<std::unique_ptr<tavo::sim::SimulatedDevice>> devices;
    simlinks::SimulatedLinkFactory links;
    juce::TemporaryFile settingsFile { ".xml" };
    std::function<void (int round)> onPause;
    int rounds = 0;
    int signalAt = 0; // a SIGINT arrives from this pause on
};
