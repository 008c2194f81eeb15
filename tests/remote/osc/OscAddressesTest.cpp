// The OSC namespace made from the value table's names: the paths engineers type, every value
// reachable by exactly one path in either optical mode, output pairs by their sides.
#include "remote/osc/OscAddresses.h"

#include "devices/values/DeviceValues.h"

#include <gtest/gtest.h>

namespace osc = tavo::osc;
namespace values = tavo::values;

// A name with an arrow is turned round: the destination comes first, then the source, then what is
// set. "ADAT In 5 -> Phones R mute" becomes mix, phones-r, adat-in-5, mute. Characters that do not
// suit a path give way to hyphens, as in 01+02 and I/O.
TEST (OscAddresses, PathsFollowTheValueNames)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Monitor Out L volume", "output/monitor-l/volume" },
        { "Monitor Out R mute", "output/monitor-r/mute" },
        { "Phones L dim", "output/phones-l/dim" },
        { "Monitor Out level", "output/monitor/level" },
        { "Monitor Out in Group A", "output/monitor/in-group-a" },
        { "ADAT Out 3 volume", "output/adat-3/volume" },
        { "SPDIF Coax L volume", "output/spdif-coax-l/volume" },
        { "Line In L -> Monitor Out", "mix/monitor/line-in-l" },
        { "Line In L -> Monitor Out L", "mix/monitor-l/line-in-l" },
        { "Play 03 -> Record 01+02", "mix/record-01-02/play-03" },
        { "ADAT In 5 -> Phones R mute", "mix/phones-r/adat-in-5/mute" },
        { "clock source", "clock/source" },
        { "sample rate", "sample/rate" },
        { "SynchroLock", "synchrolock" },
        { "Line In trim", "line/in/trim" },
        { "digital I/O", "digital/i-o" },
    };
    for (const auto& [name, path] : cases)
    {
        EXPECT_EQ (osc::pathOf (name), path) << name;
        ASSERT_TRUE (osc::valueNamed (path).has_value()) << path;
        // Compares the values the two names lead to, not the names, so valueNamed may return
        // another spelling of the same value.
        EXPECT_EQ (values::find (*osc::valueNamed (path)), values::find (name)) << path;
    }
    EXPECT_FALSE (osc::valueNamed ("output/monitor/volume")) << "a pair, not a value";
    // The first part of clock/source is not a value by itself.
    EXPECT_FALSE (osc::valueNamed ("clock"));
    EXPECT_FALSE (osc::valueNamed (""));
}

// Takes each value from its position in the table to a name, to a path, back to a name and back to
// a position, which must be the one it started from.
TEST (OscAddresses, EveryValueHasOnePathOfItsOwnInBothOpticalModes)
{
    int checked = 0;
    for (int f = 0; f < values::numFamilies; ++f)
    {
        const auto& row = values::rowOf ((values::Family) f);
        for (int i = 0; i < row.count; ++i)
            for (auto part : { values::Part::whole, values::Part::left, values::Part::right })
            {
                // Only mix rows are tried by their left and right sides; the other rows are tried
                // as a whole.
                if (part != values::Part::whole && row.kind != values::Kind::mix)
                    continue;
                const values::ValueRef ref { (values::Family) f, i, part };
                // A name can depend on the optical mode, so both are tried and the path has to
                // work in each.
                for (bool adat : { false, true })
                {
                    const auto name = values::nameOf (ref, adat);
                    if (values::find (name) != std::optional (ref))
                        continue; // no converter has it: the table names no such source
                    const auto path = osc::pathOf (name);
                    const auto back = osc::valueNamed (path);
                    ASSERT_TRUE (back.has_value()) << name << " -> " << path;
                    // Another value on the same path would come back here instead.
                    ASSERT_EQ (values::find (*back), std::optional (ref)) << name << " -> " << path << " -> " << *back;
                    // Keeps out blanks and the characters that OSC reserves for address patterns,
                    // such as the star, question mark and brackets.
                    EXPECT_TRUE (path.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-/")) << path;
                    ++checked;
                }
            }
    }
    // Names that the table does not find are skipped above, so without this count the test would
    // pass even if nearly all of them were skipped. A value found in both modes counts twice.
    EXPECT_GT (checked, 1000);
}

// The pair's part of the path is replaced and the rest is kept. A named pair gains -l and -r; a
// numbered pair is split, so record-01-02 becomes record-01 and record-02 with the leading zeros
// kept.
TEST (OscAddresses, AnOutputPairIsItsTwoSides)
{
    using Sides = std::pair<juce::String, juce::String>;
    EXPECT_EQ (osc::sidesOf ("output/monitor/volume"), std::optional (Sides ("output/monitor-l/volume", "output/monitor-r/volume")));
    EXPECT_EQ (osc::sidesOf ("mix/record-01-02/line-in-l/mute"), std::optional (Sides ("mix/record-01/line-in-l/mute", "mix/record-02/line-in-l/mute")));
    EXPECT_EQ (osc::sidesOf ("output/adat-1-2/dim"), std::optional (Sides ("output/adat-1/dim", "output/adat-2/dim")));
    // In order: a path that is already one side, an unknown setting, a value outside the outputs,
    // a pair with no setting after it, and an unknown destination.
    for (const char* none : { "output/monitor-l/volume", "output/monitor/nothing", "clock/source", "output/monitor", "mix/nothing/line-in-l" })
        EXPECT_FALSE (osc::sidesOf (none)) << none;
}

TEST (OscAddresses, ConverterAddresses)
{
    // Only the prefix and the number are split off here. The remaining path names a pair and not a
    // single value, yet it is accepted.
    const auto one = osc::splitAddress ("/tavo/1/output/monitor/volume");
    ASSERT_TRUE (one);
    EXPECT_EQ (one->number, 1);
    EXPECT_EQ (one->path, "output/monitor/volume");
    EXPECT_EQ (osc::splitAddress ("/tavo/12/refresh")->number, 12);
    // A converter number has to be there, be made of digits and be above 0; 1000 is already too
    // large.
    for (const char* bad : { "/tavo/0/refresh", "/tavo//refresh", "/tavo/x/refresh", "/tavo/1000/refresh", "/tavo/-1/refresh", "/other/1/refresh", "/tavo" })
        EXPECT_FALSE (osc::splitAddress (bad)) << bad;
    // The reverse of splitAddress: it puts the number and the path back behind the prefix.
    EXPECT_EQ (osc::addressOf (2, "clock/source"), "/tavo/2/clock/source");
}
