/*
 * Builds the text that identifies the program and its computer: a one-line welcome with version
 * and build date, and a labelled report with one fact per line, both put together afresh on each
 * call.
 */
#include "app/SystemReport.h"

#include "app/Version.h"
#include "platform/ExecutableFile.h"
#include "platform/OperatingSystemBuild.h"

juce::String formatBuildDate (juce::StringRef compilerDate)
{
    // Each blank splits, so "Mar  5 2025" gives "Mar", "", "5", "2025"; the empty field must go or
    // the join would restore the double blank.
    auto fields = juce::StringArray::fromTokens (compilerDate, " ", {});
    fields.removeEmptyStrings();
    return fields.joinIntoString (" ");
}

juce::String buildDateText()
{
    return formatBuildDate (__DATE__);
}

juce::String welcomeText()
{
    return juce::String ("Tavo Remote") + " " + tavo::applicationVersion + " Build date: " + buildDateText();
}

juce::String systemReport()
{
    using juce::SystemStats;
    return "Operating system: " + SystemStats::getOperatingSystemName()
         + " Build " + tavo::getOperatingSystemBuild()
         + "\nIs 64-bit: " + (SystemStats::isOperatingSystem64Bit() ? "Yes" : "No")
         + "\nCPU vendor: " + SystemStats::getCpuVendor()
         + "\nCPU speed: " + juce::String (SystemStats::getCpuSpeedInMegahertz()) + "MHz"
         + "\nMemory size: " + juce::String (SystemStats::getMemorySizeInMegabytes()) + "MB"
         + "\nCurrent executable file: "
         + tavo::getExecutableFile().getFullPathName()
         + "\n";
}
