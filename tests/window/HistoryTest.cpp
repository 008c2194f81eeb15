// Changes made on the converter itself, the History window and the question asked when a
// converter comes back with other values, as the user has them: registers changed on the
// simulated converter directly (as its front panel would), gestures and keys through the
// window's peer, clicks in the History window and the question's window.
#include "WindowFixture.h"

#include "devices/manager/KnownValues.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterAddresses.h"
#include "devices/values/DeviceValues.h"
#include "support/Gestures.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/MonitorSourceOutputs.h"
#include "window/HistoryWindow.h"
#include "window/ReconnectCheck.h"

#include <sys/stat.h>

namespace
{
using Key = juce::KeyPress;
using simlinks::heardStarting;
const auto ctrl = juce::ModifierKeys::commandModifier;
const Key undoKey ('z', ctrl, 0), historyKey ('h', ctrl, 0);

// Each test begins with open(), acts on either the simulated converter or the window, then lets
// time pass with tick() before it looks at registers, history steps or panels. The accessors below
// dereference what they fetch, so they may be used only while a window is open and a device has
// been found.
class History : public WindowFixture
{
protected:
    // currentModifiers is a static of JUCE, so a button left held in it would carry over into the
    // next test.
    ~History() override { juce::ModifierKeys::currentModifiers = {}; }

    // Reuses the first simulated converter when there is one. Registers changed between
    // closeWindow() and a second open() are therefore still changed when the window meets the
    // converter again, and the reconnect tests depend on that.
    tavo::sim::SimulatedDevice& open()
    {
        auto& sim = simulated.empty() ? makeDevice() : *simulated.front();
        pendingLinks = std::make_unique<simlinks::SimulatedLinkFactory>();
        pendingLinks->midiPorts = { &sim };
        openWindow().setVisible (true);
        tick (3);
        refreshNow();
        return sim;
    }

    MonitorSourceOutputs& outputs() { return *main->getDevicePane (0)->getOutputsPanel(); }
    tavo::UndoHistory& history() { return *window->getDeviceManager().getHistory (device (0)); }

    /** A mouse drag on a slider, as the routing tests drag. */
    static void drag (juce::Slider& slider, float dy)
    {
        // The button is set both in the event and in JUCE's static state, so code that reads
        // either of them sees it held.
        const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        juce::ModifierKeys::currentModifiers = held;
        const auto start = slider.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        // Each event carries the same press position and press time, so the slider measures the
        // drag from its centre. A positive dy is a move down the screen.
        auto event = [&] (juce::Point<float> at, bool dragged)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, held, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &slider, &slider, now, start, now, 1, dragged);
        };
        slider.mouseDown (event (start, false));
        slider.mouseDrag (event (start + juce::Point<float> (0, dy), true));
        // The release is at the point the drag reached, so letting go adds no further movement.
        slider.mouseUp (event (start + juce::Point<float> (0, dy), true));
        juce::ModifierKeys::currentModifiers = {};
    }

    void press (const Key& key)
    {
        EXPECT_TRUE (tavo::test::pressKeysInWindow (*window, { key })) << key.getTextDescription();
        tick (3);
        refreshNow();
    }

    /** Ticks until the condition holds; the milliseconds it took, or -1 after limitMs. */
    int msUntil (const std::function<bool()>& condition, int limitMs = 4000)
    {
        // One tick counts as 16 ms. The condition is tested before the first tick, so the result
        // can be 0, and with the default limit it is tested 251 times, from 0 to 4000 ms.
        for (int ms = 0; ms <= limitMs; ms += 16)
        {
            // Refreshed before each test, because conditions may read components such as faders
            // and not just registers.
            refreshNow();
            if (condition())
                return ms;
            tick();
        }
        return -1;
    }

    static int volumeRegister (int channel) { return tavo::outputVolumeAddress (channel); }
    static juce::String volumeName (int channel)
    {
        return tavo::values::nameOf (tavo::values::outputValue (tavo::values::Family::outputVolume, channel));
    }
    // The argument is in tenths, so -200 stands for -20.0. Channel 0 serves for the format
    // whichever channel the text is compared with.
    static juce::String volumeText (int tenths)
    {
        return tavo::values::text (tavo::values::outputValue (tavo::values::Family::outputVolume, 0), { tenths });
    }
    const juce::String arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");
};
} // namespace

// The register is set on the simulated converter and not through the window, so only the
// background reads can discover it. The test then follows the value to the fader, the device's own
// register copy and the history, and back again through undo.
TEST_F (History, AVolumeChangedOnTheConverterShowsOnItsFaderWithinTwoSecondsAndIsAStepFromTheConverter)
{
    auto& sim = open();
    const auto before = sim.getRegister (volumeRegister (0));
    const double faderBefore = outputs().fader (0).getValue();
    const auto changed = tavo::outputVolumeCode (-200);
    // Without a real difference the fader would have nothing to follow and the wait below would
    // run to its limit.
    ASSERT_NE (changed, before);

    sim.setRegister (volumeRegister (0), changed); // the converter's front panel
    const int ms = msUntil ([&] { return outputs().fader (0).getValue() != faderBefore; });
    // This has to come before the upper bound, since the -1 of a timeout would also pass as less
    // than 2000.
    ASSERT_GE (ms, 0) << "the fader never followed";
    EXPECT_LE (ms, 2000);
    EXPECT_EQ (device (0)->GetRegister (volumeRegister (0)), changed);

    ASSERT_EQ (history().getUndoCount(), 1);
    const auto& step = history().getUndoSteps().back();
    EXPECT_EQ (step.name, volumeName (0));
    EXPECT_EQ (step.origin, tavo::StepOrigin::converter);
    EXPECT_EQ (tavo::originText (step.origin), "on the converter");

    // Nothing else differs: a whole cycle more finds nothing new.
    tick (150);
    // 150 ticks of 16 ms are 2400 ms. If the reads compared against a stale copy, the same change
    // would be recorded a second time here.
    EXPECT_EQ (history().getUndoCount(), 1);

    // Cleared so that the count below holds only what the undo sends.
    sim.getWireRecord().clear();
    press (undoKey);
    EXPECT_EQ (sim.getRegister (volumeRegister (0)), before) << "it can be undone like any other";
    EXPECT_EQ (heardStarting (sim, "write " + juce::String (volumeRegister (0))).size(), 1);
}

TEST_F (History, ThisProgramsOwnChangesNeverComeBackAsChangesOnTheConverter)
{
    auto& sim = open();
    // Many drags, each while background reads are on their way: an answer read before a write
    // arrives after it and must not put the old value back.
    for (int i = 0; i < 40; ++i)
    {
        // Even turns drag channels 0 and 2 by 30 pixels, odd turns drag 1 and 3 by -12, so a fader
        // is pulled the same way each time it comes round.
        drag (outputs().fader (i % 4), i % 2 == 0 ? 30.0f : -12.0f);
        // Two ticks are only 32 ms, far less than a read cycle, so the next drag starts while
        // reads are still under way.
        tick (2);
    }
    tick (200); // more than a whole cycle
    for (const auto& step : history().getUndoSteps())
        EXPECT_EQ (step.origin, tavo::StepOrigin::window) << step.name;
    // The origins alone would not show a stale answer stored without a step, so the device's copy
    // is also compared with the converter's registers.
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ (device (0)->GetRegister (volumeRegister (ch)), sim.getRegister (volumeRegister (ch))) << ch;
}

TEST_F (History, TheBackgroundReadsKeepTheirPlaceOnTheWireAndStayWithinTheirShare)
{
    auto& sim = open();
    tick (3);
    sim.getWireRecord().clear();
    // 2000 / 16 is 125 ticks for a cycle, so this runs 375 ticks, or 6000 ms.
    tick (2000 / 16 * 3); // three cycles
    const auto reads = heardStarting (sim, "read ");
    const auto all = simlinks::heard (sim);
    EXPECT_EQ (reads.size(), all.size()) << "only reads: " << all.joinIntoString (" | ");
    // Every value register is read in each cycle.
    std::set<int> seen;
    for (const auto& line : reads)
    {
        // A line names one register or a span: "read 16..19" adds 16, 17, 18 and 19 to the set,
        // while "read 27" has no ".." and adds 27 alone.
        const auto range = line.fromFirstOccurrenceOf ("read ", false, false);
        const int first = range.upToFirstOccurrenceOf ("..", false, false).getIntValue();
        const int last = range.contains ("..") ? range.fromFirstOccurrenceOf ("..", false, false).getIntValue() : first;
        for (int a = first; a <= last; ++a)
            seen.insert (a);
    }
    // Coverage is checked against the list of values the program knows, so a value whose registers
    // are left out of the reads is named in the failure.
    for (const auto& ref : tavo::values::allValues (*device (0)))
        for (const auto& span : tavo::values::registersOf (ref))
            EXPECT_TRUE (seen.count (span.address)) << tavo::values::nameOf (ref) << " at " << span.address;
    EXPECT_LE (reads.size(), 3u * 40u) << "a few dozen requests a cycle";
}

TEST_F (History, TheHistoryWindowListsTheStepsNewestFirstAndGoesBackToOneInOneStep)
{
    auto& sim = open();
    const auto original2 = sim.getRegister (volumeRegister (2));
    // Two drags of Line Out's fader (its pair moves with it), then a change on the converter.
    drag (outputs().fader (0), 40);
    tick (3);
    // Both registers of the pair are noted after the first drag, as this is the state that going
    // back has to reach.
    const auto afterFirst0 = sim.getRegister (volumeRegister (0)), afterFirst1 = sim.getRegister (volumeRegister (1));
    drag (outputs().fader (0), 40);
    tick (3);
    // Guards against a fader already at the end of its range, where the second drag would change
    // nothing and leave no step.
    ASSERT_NE (sim.getRegister (volumeRegister (0)), afterFirst0);
    sim.setRegister (volumeRegister (2), tavo::outputVolumeCode (-300));
    // The third step appears only once a background read has found the change, so the test waits
    // for the count instead of a fixed time.
    ASSERT_GE (msUntil ([&] { return history().getUndoCount() == 3; }), 0);

    press (historyKey);
    auto* historyWindow = window->getHistoryWindow();
    ASSERT_NE (historyWindow, nullptr);
    ASSERT_TRUE (historyWindow->isShowing());
    auto& panel = historyWindow->getPanel();
    panel.update();
    ASSERT_EQ (panel.getTable().getNumRows(), 3);
    // Row 0 is the newest step. Column 0 holds the time, column 1 the name of the value and column
    // 2 where the change came from.
    EXPECT_EQ (panel.rowTexts (0)[1], volumeName (2));
    EXPECT_EQ (panel.rowTexts (0)[2], "on the converter");
    EXPECT_EQ (panel.rowTexts (1)[1], volumeName (0));
    EXPECT_EQ (panel.rowTexts (1)[2], "this window");
    EXPECT_EQ (panel.rowTexts (2)[1], volumeName (0));
    EXPECT_TRUE (panel.rowTexts (2)[0].matchesWildcard ("??:??:??", false)) << panel.rowTexts (2)[0];

    EXPECT_FALSE (panel.getGoBackButton().isEnabled()) << "nothing selected";
    // JUCE gives a component only for rows in view, so null here means the oldest row is not on
    // screen.
    auto* row = panel.getTable().getComponentForRowNumber (2);
    ASSERT_NE (row, nullptr);
    tavo::test::clickWithMouse (*row);
    EXPECT_EQ (panel.getTable().getSelectedRow(), 2);
    ASSERT_TRUE (panel.getGoBackButton().isEnabled());
    sim.getWireRecord().clear();
    // Going back to the oldest step takes back the two above it: the converter's change on
    // register 2 and the second drag on registers 0 and 1. That makes the three writes counted
    // below.
    tavo::test::clickWithMouse (panel.getGoBackButton());
    tick (3);

    EXPECT_EQ (sim.getRegister (volumeRegister (0)), afterFirst0) << "back to where the step chosen left it";
    EXPECT_EQ (sim.getRegister (volumeRegister (1)), afterFirst1);
    EXPECT_EQ (sim.getRegister (volumeRegister (2)), original2);
    EXPECT_EQ (heardStarting (sim, "write").size(), 3) << "one write a register, in one go";
    EXPECT_EQ (history().getUndoCount(), 1);
    // The steps taken back are not lost but wait as two redo steps, while the list shows just the
    // one that can still be undone.
    EXPECT_EQ (history().getRedoCount(), 2);
    EXPECT_EQ (panel.getTable().getNumRows(), 1) << "the list follows";
    EXPECT_TRUE (boxes.taken().empty());
}

TEST_F (History, AConverterThatComesBackWithOtherValuesAsksOnceAndKeepWritesNothing)
{
    auto& sim = open();
    const auto mine = sim.getRegister (volumeRegister (0));
    // Read while the window is open, because the device it comes from is looked up through that
    // window.
    const auto serial = device (0)->GetSerial();
    closeWindow();
    EXPECT_TRUE (knownValuesFile (serial).existsAsFile()) << "kept when the window closed";

    // Meanwhile the converter is changed elsewhere, four values of it.
    const auto theirs = tavo::outputVolumeCode (-60);
    ASSERT_NE (theirs, mine);
    for (int ch = 0; ch < 4; ++ch)
        sim.setRegister (volumeRegister (ch), theirs);

    open();
    auto* prompt = window->getReconnectCheck().getPrompt();
    ASSERT_NE (prompt, nullptr) << "the question shows";
    // Four values differ: the first is spelled out as old value, arrow, new value, and the other
    // three are only counted.
    EXPECT_TRUE (prompt->getMessage().contains (volumeName (0) + " " + volumeText (tavo::outputVolumeTenths (mine)) + arrow
                                                + volumeText (-60) + ", 3 more"))
        << prompt->getMessage();

    sim.getWireRecord().clear();
    tavo::test::clickWithMouse (prompt->getKeepButton());
    tick (10);
    EXPECT_EQ (window->getReconnectCheck().getPrompt(), nullptr);
    EXPECT_TRUE (heardStarting (sim, "write").isEmpty()) << "keep writes nothing";
    EXPECT_EQ (sim.getRegister (volumeRegister (0)), theirs);
    // Keeping is no change to the converter, so it must leave no step that undo could act on.
    EXPECT_FALSE (history().canUndo());

    // Asked once: the values kept now are the converter's.
    closeWindow();
    open();
    EXPECT_EQ (window->getReconnectCheck().getPrompt(), nullptr);
}

// Restoring writes the values kept when the window closed and records them as a single step, so
// that one undo brings back what the converter had on reconnecting.
TEST_F (History, RestoreMineIsOneStepFromTheReconnectThatUndoTakesBack)
{
    auto& sim = open();
    const auto mine = sim.getRegister (volumeRegister (0));
    closeWindow();
    const auto theirs = tavo::outputVolumeCode (-60);
    sim.setRegister (volumeRegister (0), theirs);
    sim.setRegister (volumeRegister (1), theirs);

    open();
    auto* prompt = window->getReconnectCheck().getPrompt();
    ASSERT_NE (prompt, nullptr);
    tavo::test::clickWithMouse (prompt->getRestoreButton());
    tick (3);
    EXPECT_EQ (sim.getRegister (volumeRegister (0)), mine);
    // Channel 1 is compared with the value read from channel 0, so the test relies on both
    // starting at the same volume.
    EXPECT_EQ (sim.getRegister (volumeRegister (1)), mine);
    ASSERT_EQ (history().getUndoCount(), 1);
    EXPECT_EQ (history().getUndoSteps().back().origin, tavo::StepOrigin::restored);
    // Two registers were changed, so the step has two entries, and the single key press below must
    // take back both.
    EXPECT_EQ (history().getUndoSteps().back().entries.size(), 2u);

    press (undoKey);
    EXPECT_EQ (sim.getRegister (volumeRegister (0)), theirs);
    EXPECT_EQ (sim.getRegister (volumeRegister (1)), theirs);
}

TEST_F (History, ADamagedOrHostileCopyOfTheKeptValuesAsksAboutNoValueItDoesNotRightlyName)
{
    auto& sim = open();
    const auto serial = device (0)->GetSerial();
    const auto current = tavo::outputVolumeTenths (sim.getRegister (volumeRegister (0)));
    // If the converter already stood at -200, the good copy would match it and no question would
    // be due.
    ASSERT_NE (current, -200);
    closeWindow();
    const auto good = "<VALUE name=\"" + volumeName (0) + "\" number=\"-200\"/>";
    const juce::String head = "<?xml version=\"1.0\"?>\n";

    struct Case
    {
        const char* description;
        std::function<void (const juce::File&)> make;
        bool asks; // about the one good value, when the copy holds it
    };
    // The content is captured by value because the function returned runs later, in the loop,
    // after the argument is gone.
    const auto text = [] (juce::String content) { return [content] (const juce::File& f) { f.getParentDirectory().createDirectory(); f.replaceWithText (content); }; };
    // Dropping six characters from the good entry removes 200"/> and ends the text inside the
    // number. The padding is 16 characters long, so 70000 of them make 1,120,000. A FIFO has no
    // writer here, and a plain blocking open for reading would wait on it without end.
    const Case cases[] = {
        { "a good copy", text (head + "<TavoKnownValues>" + good + "</TavoKnownValues>"), true },
        { "not XML", text ("\x01\x02 not a file of ours"), false },
        { "cut off", text (head + "<TavoKnownValues>" + good.dropLastCharacters (6)), false },
        { "another root", text (head + "<PROPERTIES>" + good + "</PROPERTIES>"), false },
        { "a document type that expands entities",
          text (head + "<!DOCTYPE a [<!ENTITY x \"" + good + "\">]><TavoKnownValues>&x;&x;</TavoKnownValues>"), false },
        { "numbers that are none, a pan on a volume, values out of range, unknown names, beside a good one",
          text (head + "<TavoKnownValues>"
                + "<VALUE name=\"" + volumeName (1) + "\" number=\"abc\"/>"
                + "<VALUE name=\"" + volumeName (2) + "\" number=\"1e999\"/>"
                + "<VALUE name=\"" + volumeName (3) + "\" number=\"-200\" pan=\"5\"/>"
                + "<VALUE name=\"" + volumeName (4) + "\" number=\"5000\"/>"
                + "<VALUE name=\"" + volumeName (5) + "\" number=\"-99999999999\"/>"
                + "<VALUE name=\"no such value\" number=\"-200\"/>"
                + "<VALUE number=\"-200\"/>"
                + good + "</TavoKnownValues>"),
          true },
        { "nested far too deep", text (head + "<TavoKnownValues>" + juce::String::repeatedString ("<a>", 5000) + "</TavoKnownValues>"), false },
        { "larger than the cap", text (head + "<TavoKnownValues>" + juce::String::repeatedString ("<!-- padding -->", 70000) + good + "</TavoKnownValues>"), false },
        { "a FIFO where the file goes", [] (const juce::File& f) { f.getParentDirectory().createDirectory(); ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); }, false },
        { "a folder where the file goes", [] (const juce::File& f) { f.createDirectory(); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto file = knownValuesFile (serial);
        // Recursive, because a case may have left a folder in the place of the file.
        file.deleteRecursively();
        c.make (file);
        open();
        auto* prompt = window->getReconnectCheck().getPrompt();
        EXPECT_EQ (prompt != nullptr, c.asks);
        if (prompt != nullptr)
        {
            // The full stop straight after the value shows that nothing else is asked about. In
            // the mixed case, one bad entry let through would turn it into a count of more values.
            EXPECT_TRUE (prompt->getMessage().contains (volumeName (0) + " " + volumeText (-200) + arrow + volumeText (current) + ".")) << prompt->getMessage();
            tavo::test::clickWithMouse (prompt->getKeepButton());
        }
        EXPECT_EQ (tavo::outputVolumeTenths (sim.getRegister (volumeRegister (0))), current) << "nothing written";
        // Closing keeps the converter's values in a file again, so the file is deleted only after
        // that.
        closeWindow();
        file.deleteRecursively();
    }
}
