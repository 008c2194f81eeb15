/*
 * These tests pin down the helpers behind the update check: packing version texts into integers
 * that compare in version order, building the server query from device serial numbers, forming the
 * user agent header and vetting package file names. The cases sit in tables, and a failing row
 * prints its input or description. No network is involved, because each helper is called directly
 * with literal values.
 */
#include "update/UpdateVersions.h"

#include <gtest/gtest.h>

using namespace tavo;

TEST (UpdateVersions, AppVersionsPackAsMajorMinorPatch)
{
    // Each part takes eight bits, so 1.0.26 is 1 * 65536 + 0 * 256 + 26 = 65562. Missing parts
    // count as zero, and a part without leading digits gives zero.
    const struct
    {
        const char* text;
        juce::int64 packed;
    } cases[] = {
        { "1.0.26", 65562 },   // the running version
        { "1.0.27", 65563 },
        { "1.1", 65792 },      // newer than 1.0.26
        { "2", 131072 },       // newer too
        { "1.0", 65536 },
        { "", 0 },
        { "x.y.z", 0 },
        { "1.0.26beta", 65562 }, // leading digits of each part
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseAppVersion (c.text).packed, c.packed) << c.text;

    EXPECT_GT (parseAppVersion ("1.1").packed, parseAppVersion ("1.0.26").packed);
    EXPECT_GT (parseAppVersion ("2").packed, parseAppVersion ("1.0.26").packed);
}

TEST (UpdateVersions, DriverVersionsPackLikeTheDriverReportsThem)
{
    // Four parts fill 32 bits, one byte each from the top down, so 255 is the largest part shown
    // here.
    const struct
    {
        const char* text;
        juce::uint32 packed;
    } cases[] = {
        { "3.2.1.0", 0x03020100u },
        { "3.2.1.1", 0x03020101u },
        { "3.2", 0x03020000u },
        { "2.255.255.255", 0x02FFFFFFu },
        { "", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseDriverVersion (c.text).packed, c.packed) << c.text;
}

TEST (UpdateVersions, QueryCarriesOnlyValidSerialNumbers)
{
    const juce::uint32 none = 0xFFFFFFFFu;
    const juce::uint32 a = 0x12345678u, b = 0x0A101001u;

    // In the second row the pair of zeros adds nothing either.
    const struct
    {
        const char* description;
        std::vector<DeviceSerials> active, remembered;
        juce::String expected;
    } cases[] = {
        { "no devices, no records", {}, {}, "" },
        { "serial -1 and unit FFF add nothing", { { none, 0x12345FFFu }, { 0, 0 } }, {}, "" },
        { "the first parameter added starts with ?", { { none, 0x12345FFFu }, { a, none } }, {}, "?SN=12" },
        { "card serial beside the device's", { { a, b } }, {}, "?SN=12" },
        { "records answer only when no device is active", {}, { { b, none } }, "?SN=0a" },
        { "active devices win over records", { { a, none } }, { { b, none } }, "?SN=12" },
    };
    for (const auto& c : cases)
    {
        const auto query = buildVersionQuery (c.active, c.remembered);
        EXPECT_TRUE (query.startsWith (c.expected)) << c.description << ": " << query;
        // Every string starts with an empty one, so the prefix check alone would let the rows
        // expecting no query pass with anything.
        EXPECT_EQ (query.isEmpty(), c.expected.isEmpty()) << c.description;
    }

    // The full text form of both kinds of parameter.
    EXPECT_EQ (buildVersionQuery ({ { 0x0A101001u, 0x0B102002u } }, {}), "?SN=0a0101" "0001" "&XSN=0b0102" "0002");
}

TEST (UpdateVersions, UserAgentNamesTheProgramItsVersionAndSystem)
{
    EXPECT_EQ (userAgentHeader ("Tavo Remote", "1.0.26", "Linux"), "User-Agent: Tavo Remote/1.0.26 (Linux)");
}

TEST (UpdateVersions, OnlyPlainPackageNamesAreAccepted)
{
    for (const char* good : { "TavoRemote-1.0.27.zip", "V3Setup_3.2.1.1+linux.zip" })
        EXPECT_TRUE (isPlainPackageName (good)) << good;
    // These cover an empty name, path separators, a leading dot, a query, a space and percent
    // escapes.
    for (const char* bad : { "", "../x.zip", "a/b.zip", ".hidden.zip", "x.zip?y=1", "x y.zip", "%2e%2e.zip" })
        EXPECT_FALSE (isPlainPackageName (bad)) << bad;
}
