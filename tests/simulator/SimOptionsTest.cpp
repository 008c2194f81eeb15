/*
 * Checks how a command line becomes the simulator's options. Each text is split into arguments and
 * parsed into a result that carries both the options and an error text; an empty error is what
 * marks the line as accepted. One long line covers the values together, and a table of short lines
 * covers the refusals.
 */
#include "simulator/SimOptions.h"

#include <gtest/gtest.h>

using namespace tavo::sim;

namespace
{
ParsedCommandLine parse (const juce::String& line)
{
    // Tokens are split at spaces with no quoting, so a value in these tests cannot contain a
    // space.
    return parseCommandLine (juce::StringArray::fromTokens (line, " ", ""));
}

TEST (SimOptionsParsing, ReadsRolesIdentityStreamsAndFaults)
{
    const auto p = parse ("--tcp --dante 127.0.0.2 --dante 127.0.0.3 --dante-port 5647 --model 39 --variant 96 --board 3 "
                          "--firmware 5.12 --firmware-date 2019-11-02 --serial 21050042 --xbay 21 --xbay-serial 23110042 "
                          "--xbay-version 2.7 --xbay-board 4 --rate 20 --silent-after 2.5 --garbage 3 --chunks 4 --wrong-range "
                          "--delay 40 --drop-after 10 --seed 9 --record wire.txt --verbose");
    ASSERT_TRUE (p.error.isEmpty()) << p.error;
    const auto& o = p.options;
    EXPECT_TRUE (o.tcp);
    // The address after --tcp is optional: here another option follows, so the default applies and
    // --dante is not taken for a value.
    EXPECT_EQ (o.tcpAddress, "127.0.0.1");
    EXPECT_EQ (o.danteAddresses.joinIntoString (","), "127.0.0.2,127.0.0.3");
    EXPECT_EQ (o.dantePort, 5647);
    const auto& id = o.device.identity;
    EXPECT_EQ (id.model, 39);
    EXPECT_EQ (id.variant, 96);
    EXPECT_EQ (id.boardRevision, 3);
    EXPECT_EQ (id.firmwareMajor, 5);
    // The two parts are read as separate whole numbers, so 5.12 gives minor version 12.
    EXPECT_EQ (id.firmwareMinor, 12);
    EXPECT_EQ (id.firmwareDate.toString(), "2019-11-02");
    EXPECT_EQ (id.serial.toString(), "21050042");
    EXPECT_EQ (id.xbayKind, 21);
    EXPECT_EQ (id.xbaySerial.toString(), "23110042");
    EXPECT_EQ (id.xbayVersion, 2);
    EXPECT_EQ (id.xbayVersionLo, 7);
    EXPECT_EQ (id.xbayBoard, 4);
    EXPECT_EQ (o.device.streamRate, 20.0);
    // The description repeats the faults in command-line form. It leaves out the seed, which is
    // therefore checked on its own.
    EXPECT_EQ (o.device.faults.describe(), "--silent-after 2.5 --garbage 3 --chunks 4 --wrong-range --delay 40 --drop-after 10");
    EXPECT_EQ (o.device.faults.seed, 9u);
    EXPECT_EQ (o.recordFile, "wire.txt");
    EXPECT_TRUE (o.verbose);

    EXPECT_EQ (parse ("--tcp 127.0.0.9 --silent").options.tcpAddress, "127.0.0.9");
    EXPECT_TRUE (parse ("--tcp 127.0.0.9 --silent").options.device.faults.silent);
    EXPECT_TRUE (parse ("--help").options.help);
    EXPECT_TRUE (usageText().contains ("--tcp [ADDRESS]"));
}

TEST (SimOptionsParsing, RefusesWhatItCannotServe)
{
    // Most lines include --tcp so that a role is present and the refusal comes from the other
    // option.
    const char* bad[] = {
        "",                                   // no role
        "--tcp 127.0.0",                      // not an address
        "--dante",                            // missing value
        "--dante 127.0.0.2 --dante 127.0.0.2",
        "--tcp --dante-port 5000",
        "--tcp --model 50",
        "--tcp --variant 96",                 // a variant needs model 38 or 39
        "--tcp --firmware 7",
        "--tcp --firmware-date 2024-02-30x",
        "--tcp --serial 12345",
        "--tcp --rate 0",
        "--tcp --silent-after -1",
        "--tcp --chunks 0",
        "--tcp --frobnicate",
    };
    for (auto* line : bad)
        EXPECT_FALSE (parse (line).error.isEmpty()) << "'" << line << "'";
}
} // namespace
