// The window and tavoctl on the same converter through the running program's control service: a
// quick slot recalled or stored with tavoctl is the one the window's slot row shows, a change
// from either side marks it modified, and a scene load from one side while the other's ramp
// rises takes over from where that ramp got to, never writing the output in turns with it.
#include "WindowFixture.h"

#include "cli/Commands.h"
#include "devices/protocol/RegisterAddresses.h"
#include "scenes/LoadRunner.h"
#include "scenes/QuickSlots.h"
#include "service/ControlEndpoint.h"
#include "service/ControlService.h"
#include "support/Gestures.h"
#include "support/HeardOnTheWire.h"
#include "ui/dialogs/ScenePreview.h"
#include "window/SceneSlotRow.h"

#include <sstream>
#include <utility>
#include <sys/stat.h>

namespace
{
const auto ctrl = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;

constexpr int monitorLeft = 4; // Monitor Out L's mixer channel

int volumeTenths (int code) { return code >= 216 ? -960 : (24 - code) * 5; }
int volumeCode (int tenths) { return 24 - tenths / 5; }

/** The window on one simulated converter and the control service on its device manager, given
    the window's scene loads and quick slots as the application gives them; tavoctl run in process
    beside it, each of its pauses a tick of the window and the service. */
class ScenesBesideService : public WindowFixture
{
protected:
    ScenesBesideService()
    {
        runtime.createDirectory();
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
        const char* previous = std::getenv ("XDG_RUNTIME_DIR");
        savedRuntime = previous != nullptr ? juce::String (previous) : juce::String();
        ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);

        pendingLinks->midiPorts = { &makeDevice() };
        openWindow().setVisible (true);
        tick (3);
        refreshNow();

        auto claim = tavo::service::ControlEndpoint::claim (tavo::service::controlFolder());
        EXPECT_EQ (claim.outcome, tavo::service::ControlEndpoint::Outcome::listening) << claim.message;
        tavo::service::ServiceOptions options;
        options.version = "test";
        options.sceneLoads = &window->getSceneLoads();
        options.sceneSlots = &window->getQuickSlots();
        service = std::make_unique<tavo::service::ControlService> (std::move (claim.endpoint), window->getDeviceManager(), options);
    }

    ~ScenesBesideService() override
    {
        service.reset();
        closeWindow();
        ::setenv ("XDG_RUNTIME_DIR", savedRuntime.toRawUTF8(), 1);
        juce::ModifierKeys::currentModifiers = {};
        runtime.deleteRecursively();
        folder.deleteRecursively();
    }

    /** n ticks of the window's timer, each a round of the service too. */
    void round (int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            tick();
            service->pump();
            service->tick();
        }
    }

    struct Result
    {
        int code;
        juce::String out, err;
    };

    /** tavoctl with the words given; duringPause is called at each of its pauses. */
    Result tavoctl (const juce::String& commandLine, std::function<void()> duringPause = {})
    {
        auto words = juce::StringArray::fromTokens (commandLine, " ", "\"");
        for (auto& w : words)
            w = w.unquoted();
        std::ostringstream out, err;
        tavo::cli::Environment env { ownLinks, out, err, [&]
                                     {
                                         round();
                                         if (duringPause)
                                             duringPause();
                                     },
                                     [] { return 0; },
                                     folder.getChildFile ("tavoctl-settings.xml") };
        const int code = tavo::cli::runTavoctl (words, env);
        return { code, out.str(), err.str() };
    }

    bool press (const juce::KeyPress& key) { return tavo::test::pressKeysInWindow (*window, { key }); }

    void setVolume (int tenths)
    {
        device (0)->SetRegister (volume, (juce::uint8) volumeCode (tenths));
        round (2);
    }

    /** A scene setting Monitor Out L alone to the level. */
    juce::File scene (const juce::String& name, int tenths)
    {
        folder.createDirectory();
        auto f = folder.getChildFile (name);
        f.replaceWithText ("<Scene><Tavo Connection=\"0\"><OutputsPane><OUTPUT_MON_LEFT Volume=\"" + juce::String (tenths)
                           + "\" Mute=\"0\"/></OutputsPane></Tavo></Scene>");
        return f;
    }

    /** The levels written to Monitor Out L since the mark, in order. */
    std::vector<int> levelsWrittenSince (int mark)
    {
        std::vector<int> out;
        const auto lines = simlinks::heard (*simulated[0]);
        const auto prefix = "write " + juce::String (volume) + " = ";
        for (int i = mark; i < lines.size(); ++i)
            if (lines[i].startsWith (prefix))
                out.push_back (volumeTenths (lines[i].fromFirstOccurrenceOf (prefix, false, false).getIntValue()));
        return out;
    }

    int mark() { return simlinks::heard (*simulated[0]).size(); }

    /** What the slot row shows: the lit slot (0: none) and whether "modified" shows. */
    std::pair<int, bool> rowShows()
    {
        auto& row = main->getSlotRow();
        int lit = 0;
        for (int slot = 1; slot <= 8; ++slot)
            if (row.getButton (slot).getToggleState())
                lit = lit == 0 ? slot : -1; // two lit: wrong either way
        return { lit, row.getModifiedLabel().isShowing() };
    }

    const int volume = tavo::outputVolumeAddress (monitorLeft);
    const juce::File runtime = juce::File::createTempFile ("runtime");
    const juce::File folder = juce::File::createTempFile ("scenes");
    juce::String savedRuntime;
    simlinks::SimulatedLinkFactory ownLinks; // tavoctl's own links: nothing on them
    std::unique_ptr<tavo::service::ControlService> service;
};

TEST_F (ScenesBesideService, ASlotRecalledOrStoredWithTavoctlIsTheOneTheRowShowsAndAnyChangeMarksIt)
{
    using Shows = std::pair<int, bool>;
    auto& sim = *simulated[0];
    setVolume (-60);

    // Stored with tavoctl, recalled with Ctrl+3: one set of slots.
    ASSERT_EQ (tavoctl ("scene slot 3 store").code, 0);
    setVolume (-200);
    EXPECT_TRUE (press (juce::KeyPress ('3', ctrl, 0)));
    round (30);
    EXPECT_EQ (sim.getRegister (volume), volumeCode (-60));
    EXPECT_EQ (rowShows(), Shows (3, false));

    // Stored with Ctrl+Shift+5, recalled with tavoctl: the row lights 5, not modified by the
    // recall's own writes and ramp.
    setVolume (0);
    EXPECT_TRUE (press (juce::KeyPress ('5', ctrl | shift, 0)));
    setVolume (-400);
    const auto recalled = tavoctl ("scene slot 5");
    EXPECT_EQ (recalled.code, 0) << recalled.err;
    EXPECT_TRUE (recalled.out.contains ("ramp: Monitor Out L volume -40.0 dB -> 0.0 dB")) << recalled.out;
    round (3);
    EXPECT_EQ (sim.getRegister (volume), volumeCode (0));
    EXPECT_EQ (rowShows(), Shows (5, false));

    // A change through the service marks it; the slot stays lit.
    ASSERT_EQ (tavoctl ("mute \"Monitor Out L\" on").code, 0);
    round (2);
    EXPECT_EQ (rowShows(), Shows (5, true));

    // Recalled again with tavoctl: fresh; then a scene loaded with tavoctl marks it too.
    EXPECT_EQ (tavoctl ("scene slot 5").code, 0);
    round (2);
    EXPECT_EQ (rowShows(), Shows (5, false));
    EXPECT_EQ (tavoctl ("scene load " + scene ("quiet.trs", -300).getFullPathName()).code, 0);
    round (2);
    EXPECT_EQ (rowShows(), Shows (5, true));

    // A dry run changes nothing, the slot shown included.
    EXPECT_EQ (tavoctl ("scene slot 3 --dry-run").code, 0);
    round (2);
    EXPECT_EQ (rowShows(), Shows (5, true));
}

TEST_F (ScenesBesideService, ALoadFromOneSideWhileTheOthersRampRisesTakesOverWhereItGotTo)
{
    // Monitor Out L from -40 dB: the older load rises to -10 dB, the newer to 0 dB, so wherever the
    // older ramp is stopped the newer one rises from there. Two ramps writing the output in turns
    // would show on the wire as a level going down.
    auto& sim = *simulated[0];
    setVolume (0);
    EXPECT_TRUE (press (juce::KeyPress ('3', ctrl | shift, 0))); // slot 3: 0 dB
    const auto low = scene ("low.trs", -100), high = scene ("high.trs", 0);

    struct Case
    {
        const char* what;
        bool windowFirst;
    };
    for (const auto& c : { Case { "the window's Open Scene, then tavoctl scene load", true },
                           Case { "tavoctl scene load, then the window's Ctrl+3", false } })
    {
        SCOPED_TRACE (c.what);
        setVolume (-400);
        const int start = mark();
        Result newer {}, older {};
        if (c.windowFirst)
        {
            // Apply clicked while tavoctl's request is on its way: the window's ramp rises while
            // the service reads the converter fresh, and is under way when the service's load starts.
            window->restoreScene (low);
            tavo::test::settle();
            auto* dialog = tavo::test::findDialog ("Open Scene");
            auto* preview = dialog != nullptr ? dynamic_cast<ScenePreview*> (dialog->getContentComponent()) : nullptr;
            ASSERT_NE (preview, nullptr);
            bool clicked = false;
            newer = tavoctl ("scene load " + high.getFullPathName(), [&]
                             {
                                 if (! std::exchange (clicked, true))
                                     tavo::test::clickWithMouse (preview->applyButton);
                             });
        }
        else
        {
            bool pressed = false;
            older = tavoctl ("scene load " + low.getFullPathName(), [&]
                             {
                                 // Once the ramp has written a few steps.
                                 if (! pressed && levelsWrittenSince (start).size() >= 4)
                                     pressed = press (juce::KeyPress ('3', ctrl, 0));
                             });
            EXPECT_TRUE (pressed);
            EXPECT_EQ (older.code, tavo::cli::exitRefused);
            EXPECT_TRUE (older.err.contains ("another scene was loaded before its levels were up")) << older.err;
        }
        round (40);

        const auto levels = levelsWrittenSince (start);
        ASSERT_GE (levels.size(), 10u);
        EXPECT_EQ (levels.front(), -400);
        EXPECT_EQ (levels.back(), 0);
        EXPECT_EQ (volumeTenths (sim.getRegister (volume)), 0);
        const int maxStep = 400 / 15 + 5; // a fifteenth of the larger rise and the register's 0.5 dB
        for (size_t i = 1; i < levels.size(); ++i)
        {
            EXPECT_GE (levels[i], levels[i - 1]) << "write " << i << ": the level went down, two ramps took turns";
            EXPECT_LE (levels[i] - levels[i - 1], maxStep) << "write " << i << ": a jump above the step";
        }
        if (c.windowFirst)
        {
            EXPECT_EQ (newer.code, 0) << newer.err;
            // It rose by more than 12 dB: from where the window's ramp was, well under -10 dB.
            EXPECT_TRUE (newer.out.contains ("ramp: Monitor Out L volume")) << newer.out;
        }
        else
            EXPECT_EQ (rowShows().first, 3);
    }
}
} // namespace
