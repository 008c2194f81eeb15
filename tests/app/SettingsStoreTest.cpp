/*
 * Follows the settings through runs of the program, from the stored text to the application's
 * fields and back. In the fixture, start() builds a SettingsStore on an in-memory file and loads
 * it into the application; exit() destroys the store, which saves. The in-memory file outlives
 * each store, so a second start() reads what the previous run wrote, and its write count shows
 * whether an exit wrote at all. The later tests cover bad numbers, window bounds, zoom and failing
 * writes.
 */
#include "settings/SettingsReaders.h"
#include "app/SettingsStore.h"
#include "app/TavoRemoteApplication.h"

#include "platform/Notifier.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for the main window at exit. Its bounds and page are what a save must write, so tests
// that expect no change store these same values beforehand.
struct FakeWindow : tavo::SettingsWindowState
{
    juce::Rectangle<int> getBoundsToSave() const override { return bounds; }
    void savePaneState (juce::PropertySet& settings) override { settings.setValue ("CurrentPage", 2); }

    juce::Rectangle<int> bounds { 30, 40, 900, 700 };
};

juce::StringPairArray settingsOf (std::initializer_list<std::pair<const char*, const char*>> values)
{
    // With false the keys are told apart by case, and set() appends in the order given, so the
    // result can also be checked for order.
    juce::StringPairArray result (false);
    for (auto& [key, value] : values)
        result.set (key, value);
    return result;
}

// One run of the program as far as the settings go: start (load) and exit (the store goes).
class SettingsStoreRun : public ::testing::Test
{
protected:
    // Loading a zoom changes the scale of the process-wide Desktop, which would otherwise leak
    // into later tests.
    void TearDown() override { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }

    void start()
    {
        app.zoom = -1.0f; // as the application's start-up sets it before loading
        store = std::make_unique<SettingsStore> (
            app,
            [this] (const juce::PropertiesFile::Options&) { return std::make_unique<tavo::InMemorySettingsStorage> (file); },
            [this]() -> tavo::SettingsWindowState* { return windowExists ? &window : nullptr; });
        store->load();
    }

    void exit() { store.reset(); }

    juce::String stored (const juce::String& key) const { return file.values[key]; }

    // Members are destroyed in reverse order. The store comes last so that a save from its
    // destructor still finds the application, the file and the window.
    TavoRemoteApplication app;
    tavo::InMemorySettingsFile file;
    FakeWindow window;
    bool windowExists = true;
    std::unique_ptr<SettingsStore> store;
};

juce::Rectangle<int> primaryArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}
} // namespace

TEST (DefaultWindowBounds, Is1060By780CentredOnTheDisplayArea)
{
    EXPECT_EQ (tavo::defaultWindowBounds ({ 0, 0, 1920, 1080 }), juce::Rectangle<int> (430, 150, 1060, 780));
    // Each half is cut before it is used: 100 + 1001 / 2 - 1060 / 2 = 100 + 500 - 530 = 70.
    // Halving the difference of the widths instead would give 71. An area narrower than the window
    // gets a position left of its edge, not a smaller window.
    EXPECT_EQ (tavo::defaultWindowBounds ({ 100, 50, 1001, 781 }), juce::Rectangle<int> (70, 50, 1060, 780))
        << "halves truncate";
}

TEST_F (SettingsStoreRun, WithoutAFileEveryValueTakesItsDefaultAndTheFirstExitWritesThemInOrder)
{
    start();
    EXPECT_TRUE (app.useOpenGL);
    EXPECT_EQ (app.zoom, -1.0f);
    EXPECT_FALSE (app.alwaysOnTop);
    EXPECT_EQ (app.windowBounds, tavo::defaultWindowBounds (primaryArea()));
    EXPECT_EQ (app.validConnections, 14);
    EXPECT_TRUE (app.tcpipAddress.isEmpty());
    EXPECT_FALSE (app.ignoreDrvUpdate);
    EXPECT_FALSE (app.ignoreAppUpdate);
    // The default count of 1 means that record 0 is read although no key for it exists, which is
    // why it holds zeros and record 1 does not.
    EXPECT_EQ (app.numConnections, 1);
    EXPECT_EQ (app.connections[0].deviceId, 0) << "an absent connection key reads as 0";
    EXPECT_EQ (app.connections[0].serialNumber, 0);
    EXPECT_EQ (app.connections[1].deviceId, 0xFF) << "slots past the count keep their initial values";

    exit();
    const auto expected = settingsOf ({ { "UseOpenGL", "1" }, { "Zoom", "-1.0" }, { "AlwaysOnTop", "0" },
                                        { "ValidConnections", "14" }, { "TCPIPAddress", "" },
                                        { "IgnoreDrvUpdate", "0" }, { "IgnoreAppUpdate", "0" }, { "NumConnections", "1" },
                                        { "Connection0_DeviceID", "0" }, { "Connection0_SerialNumber", "0" },
                                        { "Connection0_FWRev", "0" }, { "Connection0_PCBRev", "0" },
                                        { "Connection0_AppDate", "0" }, { "Connection0_XBayID", "0" },
                                        { "Connection0_XBaySN", "0" }, { "Connection0_XBayPCBRev", "0" },
                                        { "Connection0_XBayFWRev", "0" },
                                        { "WindowPosition", "30 40 900 700" }, { "CurrentPage", "2" } });
    // Keys and values are compared as lists, so a change in the order of writing fails too. The
    // window's entries come last because they are added only at exit.
    EXPECT_EQ (file.values.getAllKeys(), expected.getAllKeys());
    EXPECT_EQ (file.values.getAllValues(), expected.getAllValues());
    EXPECT_EQ (file.writeCount, 1);
}

TEST_F (SettingsStoreRun, StoredValuesAreLoadedAndAnUnchangedFileIsNotWrittenAgain)
{
    // The numbers and flags differ from the defaults, so a value that was not read shows up. The
    // window entries equal what FakeWindow returns, so that saving the window changes nothing.
    file.values = settingsOf ({ { "UseOpenGL", "0" }, { "Zoom", "1.25" }, { "AlwaysOnTop", "1" },
                                { "ValidConnections", "18" }, { "TCPIPAddress", "192.168.1.20" },
                                { "IgnoreDrvUpdate", "1" }, { "IgnoreAppUpdate", "1" }, { "NumConnections", "2" },
                                { "Connection1_DeviceID", "49" }, { "Connection1_SerialNumber", "-5" },
                                { "WindowPosition", "30 40 900 700" }, { "CurrentPage", "2" } });
    start();
    EXPECT_FALSE (app.useOpenGL);
    EXPECT_EQ (app.zoom, 1.25f);
    EXPECT_TRUE (app.alwaysOnTop);
    EXPECT_EQ (app.validConnections, 18);
    EXPECT_EQ (app.tcpipAddress, "192.168.1.20");
    EXPECT_TRUE (app.ignoreDrvUpdate);
    EXPECT_TRUE (app.ignoreAppUpdate);
    EXPECT_EQ (app.numConnections, 2);
    EXPECT_EQ (app.connections[1].deviceId, 49);
    EXPECT_EQ (app.connections[1].serialNumber, -5);
    exit();

    // The first exit adds the absent connection keys; after that nothing changes.
    const auto writesBefore = file.writeCount;
    start();
    // This run loads and saves the same values, so the storage has no change to write and the
    // count stays.
    exit();
    EXPECT_EQ (file.writeCount, writesBefore);
}

TEST_F (SettingsStoreRun, EmptyTextsKeepTheDefaults)
{
    // The keys exist but hold no text, which must count like an absent key and not like the number
    // 0.
    file.values = settingsOf ({ { "UseOpenGL", "" }, { "Zoom", "" }, { "ValidConnections", "" },
                                { "NumConnections", "" }, { "WindowPosition", "" } });
    start();
    EXPECT_TRUE (app.useOpenGL);
    EXPECT_EQ (app.zoom, -1.0f);
    EXPECT_EQ (app.validConnections, 14);
    EXPECT_EQ (app.numConnections, 1);
    EXPECT_EQ (app.windowBounds, tavo::defaultWindowBounds (primaryArea()));
}

TEST_F (SettingsStoreRun, LinkMaskZeroIsKeptUntilTheScanReplacesItAndTheReplacementIsSaved)
{
    file.values = settingsOf ({ { "ValidConnections", "0" } });
    start();
    EXPECT_EQ (app.validConnections, 0);

    app.validConnections = 14; // what the first device scan does with a mask of 0
    exit();
    // The exit writes the field's present value, so the 0 that was loaded does not come back on
    // the next start.
    EXPECT_EQ (stored ("ValidConnections"), "14");
}

TEST_F (SettingsStoreRun, ConnectionCountOutsideOneToEightReadsOneRecord)
{
    struct Case { const char* text; int expected; };
    // The count is cut to eight bits before the range is checked: 264 - 256 = 8 is accepted, while
    // 9 is out of range and falls back to 1.
    for (auto c : { Case { "9", 1 }, Case { "0", 1 }, Case { "-1", 1 }, Case { "x", 1 }, Case { "8", 8 }, Case { "264", 8 } })
    {
        // Fresh records hold 0xFF as device ID. Record 1 still showing 0xFF afterwards proves that
        // it was not read.
        app.connections = {};
        file.values = settingsOf ({ { "NumConnections", c.text }, { "Connection0_DeviceID", "49" },
                                    { "Connection1_DeviceID", "49" } });
        start();
        EXPECT_EQ (app.numConnections, c.expected) << c.text;
        EXPECT_EQ (app.connections[0].deviceId, 49) << c.text;
        EXPECT_EQ (app.connections[1].deviceId, c.expected > 1 ? 49 : 0xFF) << c.text;
        store.reset();
    }
}

TEST_F (SettingsStoreRun, ConnectionValuesAreCutToTheirWidthsAndWrittenAsCut)
{
    // Values too large for their field lose the upper bits. For eight bits, 305 - 256 = 49, 275 -
    // 256 = 19 and 258 - 256 = 2; for sixteen bits, 70000 - 65536 = 4464 and 65536 becomes 0.
    // Serial numbers keep 32 bits with their sign.
    file.values = settingsOf ({ { "Connection0_DeviceID", "305" }, { "Connection0_SerialNumber", "-2147483647" },
                                { "Connection0_FWRev", "70000" }, { "Connection0_PCBRev", "3" },
                                { "Connection0_AppDate", "6000" }, { "Connection0_XBayID", "275" },
                                { "Connection0_XBaySN", "123456" }, { "Connection0_XBayPCBRev", "258" },
                                { "Connection0_XBayFWRev", "65536" } });
    start();
    const auto& r = app.connections[0];
    EXPECT_EQ (r.deviceId, 49);
    EXPECT_EQ (r.serialNumber, -2147483647);
    EXPECT_EQ (r.fwRev, 4464);
    EXPECT_EQ (r.pcbRev, 3);
    EXPECT_EQ (r.appDate, 6000);
    EXPECT_EQ (r.xbayId, 19);
    EXPECT_EQ (r.xbaySerialNumber, 123456);
    EXPECT_EQ (r.xbayPcbRev, 2);
    EXPECT_EQ (r.xbayFwRev, 0);

    // The exit writes the fields and not the text that was read, so the cut values replace the
    // long ones in the file.
    exit();
    EXPECT_EQ (stored ("Connection0_DeviceID"), "49");
    EXPECT_EQ (stored ("Connection0_SerialNumber"), "-2147483647");
    EXPECT_EQ (stored ("Connection0_FWRev"), "4464");
    EXPECT_EQ (stored ("Connection0_XBayID"), "19");
}

TEST_F (SettingsStoreRun, AStoredWindowKeepsItsPlaceWithASizeTheDisplaysCanShowAndExitSavesTheLiveWindow)
{
    // The largest size allowed depends on the displays of the machine running the test, so the
    // expected texts are built from their joint area.
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    const auto w = juce::String (area.getWidth()), h = juce::String (area.getHeight());
    struct Case { const char* text; juce::String expected; };
    // Sizes are held between 320 x 240 and the display area, so a height of -600 becomes 240.
    // Positions stay even when off screen, as with -5000, and are limited only to 16777216 either
    // way, which leaves room for adding a size without integer overflow.
    const Case cases[] = {
        { "10 20 800 600", "10 20 800 600" },
        { "-5000 -5000 0 0", "-5000 -5000 320 240" },
        { "0 0 32767 32767", "0 0 " + w + " " + h },
        { "0 0 100000 100000", "0 0 " + w + " " + h },
        { "0 0 2147483647 2147483647", "0 0 " + w + " " + h },
        { "50 60 20000 500", "50 60 " + w + " 500" },
        { "2147483647 -2147483648 800 -600", "16777216 -16777216 800 240" },
    };
    for (const auto& c : cases)
    {
        file.values = settingsOf ({ { "WindowPosition", c.text } });
        start();
        EXPECT_EQ (app.windowBounds.toString(), c.expected) << c.text;

        // Without a window the exit has no live bounds to save and must not write the corrected
        // ones in their place.
        windowExists = false;
        exit();
        EXPECT_EQ (stored ("WindowPosition"), c.text) << "without a window the stored text stays, and is read the same way again";
        EXPECT_FALSE (file.values.containsKey ("CurrentPage"));
    }

    windowExists = true;
    // Now the window exists again, and its bounds replace the text left by the last case.
    window.bounds = { 10, 20, 800, 600 };
    start();
    exit();
    EXPECT_EQ (stored ("WindowPosition"), "10 20 800 600");
    EXPECT_EQ (stored ("CurrentPage"), "2");
}

TEST_F (SettingsStoreRun, StoredZoomSetsTheScaleAtOnceAndSurvivesExactly)
{
    file.values = settingsOf ({ { "Zoom", "1.5" } });
    start();
    EXPECT_EQ (app.zoom, 1.5f);
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);

    app.setZoom (0.6666f);
    exit();
    // start() sets the zoom to -1 before loading, so the 0.6666 found afterwards comes from the
    // file. The text must hold enough digits to give back the very same float.
    start();
    EXPECT_EQ (app.zoom, 0.6666f) << "the menu ticks its entry by exact comparison";
}

TEST_F (SettingsStoreRun, AZoomOutsideTheMenusRangeIsAutoAndIsSavedAsAuto)
{
    struct Case { const char* text; float expected; };
    // The range is 0.5 to 3 with both ends included, so 0.49 and 3.01 fall back to -1, as do text,
    // nan, inf and numbers too large. Blanks around a number are allowed.
    const Case cases[] = { { "0", -1.0f }, { "-2", -1.0f }, { "nan", -1.0f }, { "inf", -1.0f }, { "1e308", -1.0f },
                           { "0.49", -1.0f }, { "3.01", -1.0f }, { "abc", -1.0f }, { "-1", -1.0f },
                           { "0.5", 0.5f }, { "3", 3.0f }, { "1.1", 1.1f }, { " 2.0 ", 2.0f } };
    for (const auto& c : cases)
    {
        file.values = settingsOf ({ { "Zoom", c.text } });
        start();
        EXPECT_EQ (app.zoom, c.expected) << c.text;
        // The -1 for automatic must not reach the desktop as a scale, nor may a zero or tiny
        // value.
        EXPECT_GE (juce::Desktop::getInstance().getGlobalScaleFactor(), 0.5f) << c.text;
        exit();
        // The saved text is read through zoomFromSetting() because its form may differ from the
        // original: "0" is read as -1 and saved as such.
        EXPECT_EQ (tavo::zoomFromSetting (stored ("Zoom")), c.expected) << c.text << " is saved back as read";
    }
}

TEST_F (SettingsStoreRun, TextThatIsNotANumberKeepsTheDefaultInsteadOfReadingAsZero)
{
    // "2x" and "4 9" begin with a digit, so a reader that stops at the first odd character would
    // give 2 and 4. The whole text has to be a number.
    file.values = settingsOf ({ { "UseOpenGL", "no" }, { "ValidConnections", "abc" }, { "NumConnections", "2x" },
                                { "IgnoreAppUpdate", "yes" }, { "Connection0_DeviceID", "4 9" } });
    start();
    EXPECT_TRUE (app.useOpenGL);
    EXPECT_EQ (app.validConnections, 14);
    EXPECT_EQ (app.numConnections, 1);
    EXPECT_FALSE (app.ignoreAppUpdate);
    // For a connection key the default is 0, the same as when the key is absent.
    EXPECT_EQ (app.connections[0].deviceId, 0);
}

TEST_F (SettingsStoreRun, SettingsThatCannotBeWrittenAreLoggedOnceAndToldBeforeQuitting)
{
    start();
    // The application must own the store here, as saveSettingsForQuit() saves through it. The
    // fixture's pointer is empty afterwards, so the test resets app.settingsStore instead of
    // calling exit().
    app.settingsStore = std::move (store);
    app.tcpipAddress = "10.0.0.9";
    // As long as this text is set, writes fail with it as the reason.
    file.failWritesWith = "there is no space left on the disk";

    LogCapture log;
    tavo::RecordingNotifier notifier;
    {
        tavo::ScopedNotifier scoped (notifier);
        app.saveSettingsForQuit();
    }
    ASSERT_EQ (notifier.taken().size(), 1u);
    EXPECT_EQ (notifier.taken()[0].title, "Settings Not Saved");
    EXPECT_TRUE (notifier.taken()[0].text.contains ("no space left on the disk")) << notifier.taken()[0].text;
    EXPECT_TRUE (notifier.taken()[0].text.contains ("connection records"));

    // Closing tries once more; the same failure is not logged twice.
    app.settingsStore.reset();
    const auto logged = log.text();
    const juce::String line = "Settings could not be saved: there is no space left on the disk";
    EXPECT_GE (logged.indexOf (line), 0) << logged;
    // The first and last place of the line are the same only if it was logged once.
    EXPECT_EQ (logged.indexOf (line), logged.lastIndexOf (line)) << logged;
    // Failed attempts are not counted, so the count is still 0 after two of them.
    EXPECT_EQ (file.writeCount, 0);

    // With space again, the quit writes the values, and shutdown finds nothing left to write.
    file.failWritesWith = {};
    start();
    app.settingsStore = std::move (store);
    app.tcpipAddress = "10.0.0.9";
    tavo::ScopedNotifier scoped (notifier);
    app.saveSettingsForQuit();
    // The notifier still holds the notice from the first quit; a size of 1 means that the
    // successful quit added none.
    EXPECT_EQ (notifier.taken().size(), 1u);
    EXPECT_EQ (stored ("TCPIPAddress"), "10.0.0.9");
    const auto writes = file.writeCount;
    app.settingsStore.reset();
    // The quit has already written everything, so destroying the store finds no change and does
    // not write a second time.
    EXPECT_EQ (file.writeCount, writes);
}
