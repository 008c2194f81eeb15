/*
 * Checks the welcome text, the system report and the application object, from zoom and settings
 * options up to a whole start and shutdown. The ApplicationObject tests build a
 * TavoRemoteApplication directly and call its methods by hand, so a test that needs a captured
 * scale or a window must set it up itself. Desktop scale, program log and settings folder are
 * shared by the process, so tests that change them put them back or delete them at the end.
 */
#include "app/SystemReport.h"
#include "app/TavoRemoteApplication.h"
#include "log/ProgramLog.h"
#include "window/CommandIds.h"
#include "window/MainAppWindow.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/utsname.h>

namespace
{
bool matches (const juce::String& text, const std::string& pattern)
{
    // regex_match accepts a text only as a whole, so extra characters before or after the pattern
    // fail the test.
    return std::regex_match (text.toStdString(), std::regex (pattern));
}

// An application object without JUCE's start-up and message loop.
class ApplicationObject : public ::testing::Test
{
protected:
    // The Desktop is one object for the whole process; without this a scale set by one test would
    // carry over into the next.
    void TearDown() override { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }

    TavoRemoteApplication app;
};
} // namespace

TEST (WelcomeText, NamesTheProgramVersionAndBuildDate)
{
    EXPECT_TRUE (matches (welcomeText(), "Tavo Remote 1\\.0\\.26 Build date: [A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}"))
        << welcomeText();

    struct Case { const char* compilerDate; const char* expected; };
    // The compiler pads a one-digit day with a second space. "Jan  5 2026" must come out as "Jan 5
    // 2026", which is also why the pattern above wants the day to begin with 1 to 9.
    for (auto c : { Case { "Mar 25 2025", "Mar 25 2025" }, Case { "Jan  5 2026", "Jan 5 2026" } })
        EXPECT_EQ (formatBuildDate (c.compilerDate), c.expected) << c.compilerDate;
}

TEST (SystemReport, GivesOneLinePerFactWithTheKernelReleaseAsBuild)
{
    struct utsname names {};
    ASSERT_EQ (::uname (&names), 0);
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    const auto report = systemReport();
    EXPECT_TRUE (report.endsWith ("\n"));

    juce::StringArray lines;
    // The final newline is trimmed first, since it would otherwise add an empty seventh entry to
    // the six lines.
    lines.addTokens (report.trimCharactersAtEnd ("\n"), "\n", {});
    ASSERT_EQ (lines.size(), 6) << report;
    EXPECT_TRUE (lines[0].startsWith ("Operating system: ")) << lines[0];
    EXPECT_TRUE (lines[0].endsWith (" Build " + juce::String (names.release))) << lines[0];
    EXPECT_TRUE (matches (lines[1], "Is 64-bit: (Yes|No)")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("CPU vendor: ")) << lines[2];
    EXPECT_TRUE (matches (lines[3], "CPU speed: -?[0-9]+MHz")) << lines[3];
    EXPECT_TRUE (matches (lines[4], "Memory size: [0-9]+MB")) << lines[4];
    EXPECT_EQ (lines[5], "Current executable file: " + exe);
}

TEST_F (ApplicationObject, AutoZoomRestoresTheScaleCapturedAtStartNotOne)
{
    auto& desktop = juce::Desktop::getInstance();
    // Set by hand because initialise() is not called here. A value other than 1 is needed to tell
    // the captured scale from a plain reset to 1.
    app.systemScaleFactor = 1.25f;
    app.zoom = -1.0f;

    app.setZoom (1.5f);
    EXPECT_EQ (app.zoom, 1.5f);
    EXPECT_EQ (desktop.getGlobalScaleFactor(), 1.5f);

    // A zoom of -1 means automatic: it is stored as -1, but the desktop gets the captured 1.25 and
    // never the -1 itself.
    app.setZoom (-1.0f);
    EXPECT_EQ (app.zoom, -1.0f);
    EXPECT_EQ (desktop.getGlobalScaleFactor(), 1.25f);
}

TEST_F (ApplicationObject, ZoomToTheCurrentValueDoesNothing)
{
    auto& desktop = juce::Desktop::getInstance();
    app.setZoom (0.6666f);
    desktop.setGlobalScaleFactor (2.0f); // changed behind the application's back

    app.setZoom (0.6666f);
    // Had the second setZoom() applied its value, the scale would be back at 0.6666; the 2.0 left
    // in place shows that it returned early.
    EXPECT_EQ (desktop.getGlobalScaleFactor(), 2.0f);
}

TEST_F (ApplicationObject, PropertiesFileOptionsDescribeTheSettingsFile)
{
    const auto options = app.getPropertiesFileOptions ("TavoRemote");
    EXPECT_EQ (options.applicationName, "TavoRemote");
    EXPECT_EQ (options.filenameSuffix, "xml");
    EXPECT_EQ (options.folderName, "Vark");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);
}

TEST_F (ApplicationObject, StartLoadsSettingsOpensTheLogAndShowsTheWindowAndShutdownSavesThemFirst)
{
    const auto folder = getApplicationDataFolder();
    // A log or settings file left by an earlier run would falsify the checks on their content
    // below.
    folder.deleteRecursively();
    const auto logFile = folder.getChildFile ("TavoRemote.log");
    const auto settingsFile = folder.getChildFile ("TavoRemote.xml");

    // Mask 1 names no link type, so no device scan ever opens a link from this test.
    {
        // The inner block matters: the PropertiesFile writes its values when it is destroyed, and
        // they must be on disk before initialise() reads them.
        juce::PropertiesFile settings (settingsFile, app.getPropertiesFileOptions ("TavoRemote"));
        settings.setValue ("ValidConnections", 1);
        settings.setValue ("WindowPosition", "10 20 800 600");
    }

    app.initialise ({});
    ASSERT_NE (app.getMainWindow(), nullptr);
    EXPECT_TRUE (app.getMainWindow()->isVisible());
    EXPECT_EQ (app.zoom, -1.0f);
    EXPECT_EQ (app.validConnections, 1);
    EXPECT_NE (getProgramLog(), nullptr);

    // The window works on this application's state: its command reaches the application and
    // through it the window again.
    ASSERT_TRUE (app.getMainWindow()->getCommandManager().invokeDirectly (CommandIds::alwaysOnTop, false));
    EXPECT_TRUE (app.alwaysOnTop);
    EXPECT_TRUE (app.getMainWindow()->isAlwaysOnTop());

    // These bounds differ from the stored "10 20 800 600", so the text read back after shutdown
    // can only come from the live window.
    app.getMainWindow()->setBounds (30, 40, 900, 700);
    app.shutdown();

    juce::PropertiesFile saved (settingsFile, app.getPropertiesFileOptions ("TavoRemote"));
    EXPECT_EQ (saved.getValue ("WindowPosition"), "30 40 900 700") << "saved while the window still existed";

    EXPECT_EQ (app.getMainWindow(), nullptr);
    EXPECT_EQ (getProgramLog(), nullptr);
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);

    // Logging with no logger left must do no harm, and the line must not reach the file that was
    // closed.
    logLine ("after shutdown");
    const auto log = logFile.loadFileAsString();
    EXPECT_TRUE (log.contains (welcomeText()));
    EXPECT_TRUE (log.contains ("Operating system: ")) << "the window logs the system report";
    EXPECT_FALSE (log.contains ("after shutdown"));
    folder.deleteRecursively();
}
