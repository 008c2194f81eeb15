// Undo and redo as the user has them: gestures on the routing page, a scene opened, Restore
// Defaults, then Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z through the window's peer, checked on the
// simulated converter's registers, on the controls and in the main menu.
#include "WindowFixture.h"

#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/RegisterAddresses.h"
#include "devices/protocol/RegisterMap.h"
#include "devices/values/DeviceValues.h"
#include "support/Gestures.h"
#include "ui/dialogs/ScenePreview.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/MonitorSourceOutputs.h"
#include "window/CommandIds.h"

namespace
{
using Key = juce::KeyPress;
// JUCE's commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so these presses follow
// the platform's own undo shortcut.
const auto ctrl = juce::ModifierKeys::commandModifier;
const Key undoKey ('z', ctrl, 0), redoKey ('y', ctrl, 0), redoShiftKey ('z', ctrl | juce::ModifierKeys::shiftModifier, 0);

// Each test calls open() first: outputs() and history() go through slot 0 of the window and have
// nothing to look at before a converter was found there.
class Undo : public WindowFixture
{
protected:
    // JUCE keeps the held modifiers in a static, so keys left set at the end of one test would
    // still count as held in the next.
    ~Undo() override { juce::ModifierKeys::currentModifiers = {}; }

    tavo::sim::SimulatedDevice& open()
    {
        // The converter has to be on the MIDI port before openWindow(), which moves pendingLinks
        // into the window and leaves the pointer null. The ticks and the refresh then bring the
        // converter into slot 0 and its values onto the page.
        auto& sim = makeDevice();
        pendingLinks->midiPorts = { &sim };
        openWindow().setVisible (true);
        tick (3);
        refreshNow();
        return sim;
    }

    MonitorSourceOutputs& outputs() { return *main->getDevicePane (0)->getOutputsPanel(); }
    // Looked up through the device in slot 0 on each call, because a converter that was dropped
    // and found again keeps its history. Call it while the slot is filled.
    tavo::UndoHistory& history() { return *window->getDeviceManager().getHistory (device (0)); }

    /** A mouse drag on a slider by dy pixels, with the keys given held, as the routing tests drag. */
    static void drag (juce::Slider& slider, float dy, juce::ModifierKeys held = {})
    {
        held = held.withFlags (juce::ModifierKeys::leftButtonModifier);
        // The modifiers go both into the global state and into the events, so a slider sees the
        // same held keys whichever of the two it reads.
        juce::ModifierKeys::currentModifiers = held;
        const auto start = slider.getLocalBounds().getCentre().toFloat();
        // Y grows downwards, so a positive dy drags down and a negative one up.
        const auto end = start + juce::Point<float> (0, dy);
        const auto now = juce::Time::getCurrentTime();
        auto event = [&] (juce::Point<float> at, bool dragged)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, held, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &slider, &slider, now, start, now, 1, dragged);
        };
        // The three events together make one gesture, which the tests count as one undo step.
        slider.mouseDown (event (start, false));
        slider.mouseDrag (event (end, true));
        slider.mouseUp (event (end, true));
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Keys through the window's peer, then a few ticks for the read-back to come in. */
    void press (const Key& key)
    {
        EXPECT_TRUE (tavo::test::pressKeysInWindow (*window, { key })) << key.getTextDescription();
        tick (3);
        refreshNow();
    }

    /** The first two items of the main menu: the undo and redo commands as they read now. */
    juce::StringArray menuHead()
    {
        juce::StringArray out;
        const auto menu = window->createMainMenu();
        // The menu is built anew on each call, so the texts are the current ones. A menu with
        // fewer than two items gives a shorter array, which fails the comparison with items().
        juce::PopupMenu::MenuItemIterator it (menu);
        for (int i = 0; i < 2 && it.next(); ++i)
            out.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (disabled)"));
        return out;
    }

    static juce::StringArray items (const juce::String& a, const juce::String& b)
    {
        juce::StringArray out;
        out.add (a);
        out.add (b);
        return out;
    }

    static int volumeRegister (int channel) { return tavo::outputVolumeAddress (channel); }
    /** The first output strip's fader: "Line Out L volume". */
    const juce::String volumeName = tavo::values::nameOf (tavo::values::outputValue (tavo::values::Family::outputVolume, 0));
};
} // namespace

TEST_F (Undo, ADragThenCtrlZPutsBackTheRegisterAndTheFaderAndCtrlYOrCtrlShiftZDoesItAgain)
{
    auto& sim = open();
    EXPECT_EQ (menuHead(), items ("Undo (disabled)", "Redo (disabled)"));
    const int before = sim.getRegister (volumeRegister (0));
    const double faderBefore = outputs().fader (0).getValue();

    drag (outputs().fader (0), 60);
    tick (3);
    const int after = sim.getRegister (volumeRegister (0));
    const double faderAfter = outputs().fader (0).getValue();
    ASSERT_NE (after, before);
    EXPECT_EQ (menuHead(), items ("Undo " + volumeName, "Redo (disabled)"));

    // Emptied after the drag, so that a read of the register found below can come from the undo
    // alone.
    sim.getWireRecord().clear();
    press (undoKey);
    EXPECT_EQ (sim.getRegister (volumeRegister (0)), before);
    EXPECT_EQ (device (0)->GetRegister (volumeRegister (0)), before);
    EXPECT_EQ (outputs().fader (0).getValue(), faderBefore);
    const auto wire = sim.getWireRecord().summaries();
    EXPECT_TRUE (std::any_of (wire.begin(), wire.end(), [] (const juce::String& s) { return s.startsWith ("read " + juce::String (volumeRegister (0))); }))
        << "confirmed by reading it back: " << wire.joinIntoString (" | ");
    EXPECT_EQ (menuHead(), items ("Undo (disabled)", "Redo " + volumeName));

    // The undo at the end of each pass restores the state the next redo key needs, so both keys
    // are tried on the same step.
    for (const auto& again : { redoKey, redoShiftKey })
    {
        press (again);
        EXPECT_EQ (sim.getRegister (volumeRegister (0)), after) << again.getTextDescription();
        EXPECT_EQ (outputs().fader (0).getValue(), faderAfter);
        press (undoKey);
        EXPECT_EQ (sim.getRegister (volumeRegister (0)), before);
    }
    // A skipped step would have put up a box; a plain undo or redo stays silent.
    EXPECT_TRUE (boxes.taken().empty());
}

TEST_F (Undo, ACtrlDragOverEveryStripIsOneStep)
{
    auto& sim = open();
    std::vector<int> before;
    for (int ch = 0; ch < 32; ++ch)
        before.push_back (sim.getRegister (volumeRegister (ch)));

    // With Ctrl held, a drag on the first fader moves the other strips as well, so one gesture
    // writes many registers.
    drag (outputs().fader (0), 60, juce::ModifierKeys::ctrlModifier);
    tick (3);
    int moved = 0;
    // Counts the channels whose register differs from its value before the drag. The check below
    // needs at least 17 of the 32, so a drag that moved one fader or half of them fails.
    for (int ch = 0; ch < 32; ++ch)
        moved += sim.getRegister (volumeRegister (ch)) != before[(size_t) ch] ? 1 : 0;
    ASSERT_GT (moved, 16) << "the drag reached every strip";

    press (undoKey);
    for (int ch = 0; ch < 32; ++ch)
        EXPECT_EQ (sim.getRegister (volumeRegister (ch)), before[(size_t) ch]) << "channel " << ch;
    EXPECT_TRUE (boxes.taken().empty()) << "strips the page does not show are put back too";
    // One key press restored all 32 registers and left nothing to undo, so the many writes were
    // recorded as a single step.
    EXPECT_FALSE (history().canUndo()) << "one step";
}

TEST_F (Undo, AnOpenedSceneAndRestoreDefaultsAreOneStepEachAndANewChangeClearsRedo)
{
    auto& sim = open();
    const int original = sim.getRegister (volumeRegister (0));
    drag (outputs().fader (0), 60);
    const int dragged = sim.getRegister (volumeRegister (0));
    const auto folder = juce::File::createTempFile ("undo-scenes");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("studio-a.trs");
    window->saveScene (file);

    // Undoing the drag serves two ends: the saved scene now differs from the converter, so opening
    // it is a real change, and a redo is pending that this change has to clear.
    press (undoKey);
    ASSERT_EQ (sim.getRegister (volumeRegister (0)), original);
    ASSERT_TRUE (history().canRedo());

    // Dropping the file on the window brings up the preview dialog; the scene is applied when its
    // button is clicked. The 30 ticks afterwards give the converter 480 ms for the writes.
    window->filesDropped ({ file.getFullPathName() }, 0, 0);
    tavo::test::settle();
    auto* dialog = tavo::test::findDialog ("Open Scene");
    ASSERT_NE (dialog, nullptr);
    tavo::test::clickWithMouse (dynamic_cast<ScenePreview&> (*dialog->getContentComponent()).applyButton);
    tick (30);
    EXPECT_EQ (sim.getRegister (volumeRegister (0)), dragged);
    EXPECT_EQ (menuHead(), items ("Undo Open Scene studio-a.trs", "Redo (disabled)")) << "a new change clears redo";

    window->getCommandManager().invokeDirectly (CommandIds::restoreDefaults, false);
    tick (3);
    const int defaults = sim.getRegister (volumeRegister (0));
    // If the defaults equalled the dragged value, the undo below would pass without having done
    // anything.
    ASSERT_NE (defaults, dragged);
    EXPECT_EQ (menuHead()[0], "Undo Restore Defaults");

    // Two steps are left, the scene and the defaults, since the drag's own step was undone and
    // then cleared from redo. They come back newest first: defaults to dragged value, then dragged
    // value to original.
    press (undoKey);
    EXPECT_EQ (sim.getRegister (volumeRegister (0)), dragged);
    press (undoKey);
    EXPECT_EQ (sim.getRegister (volumeRegister (0)), original);
    EXPECT_EQ (menuHead(), items ("Undo (disabled)", "Redo Open Scene studio-a.trs"));
    folder.deleteRecursively();
}

TEST_F (Undo, AStepWhoseValueIsGoneOrRefusedIsSkippedWithItsMessageAndNothingOfItWritten)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;   // one step of two values: Monitor Out L's volume first
        std::function<void()> takeAway; // what the converter does meanwhile
        const char* message;
    };
    const auto write = [this] (tavo::values::ValueRef ref, int number) { tavo::values::write (ref, *device (0), { number }); };
    // Changes the register on the converter's side, past the program and its history, then has the
    // program wait for that one address, given as both first and last of the range.
    const auto deviceSets = [this] (int address, int value)
    {
        simulated[0]->setRegister (address, (juce::uint8) value);
        device (0)->WaitForResponse ((uint16_t) address, (uint16_t) address);
    };
    using tavo::values::Family;
    // The lambdas call device (0) when they run, not here, so the table can be built before open()
    // has found a converter.
    const Case cases[] = {
        { "the phones are gone",
          [&]
          {
              // The transaction gathers the writes made during its lifetime into one step under
              // the given name, and ends when the lambda returns.
              const CSysExRegisters::Transaction step (*device (0), "Phones L volume");
              write (tavo::values::outputValue (Family::outputVolume, 0), -200);
              write (tavo::values::outputValue (Family::outputVolume, 2), -200);
          },
          [&] { deviceSets (REG_ROUTING_FLAGS, device (0)->GetRegister (REG_ROUTING_FLAGS) & ~tavo::routingPhonesPresent); },
          "Undo Phones L volume was skipped: Phones L volume is not on this converter any more." },
        { "the card holds the clock",
          [&]
          {
              // The volume is written before the clock source, so an undo could have restored the
              // volume by the time the clock is refused. The step still has to leave the volume as
              // it was.
              const CSysExRegisters::Transaction step (*device (0), "two values");
              write (tavo::values::outputValue (Family::outputVolume, 0), -200);
              write ({ Family::clockSource }, 1);
          },
          [&] { deviceSets (REG_XBAY_STATUS, 1); },
          "Undo two values was skipped: the converter refused clock source Internal." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& sim = open();
        const auto volume = sim.getRegister (volumeRegister (0));
        c.change();
        tick (3);
        ASSERT_NE (sim.getRegister (volumeRegister (0)), volume);
        const auto changed = sim.getRegister (volumeRegister (0));
        c.takeAway();

        // The notifier keeps the boxes of earlier cases, so the new one is found by comparing
        // counts.
        const auto seen = boxes.taken().size();
        press (undoKey);
        EXPECT_EQ (sim.getRegister (volumeRegister (0)), changed) << "nothing of the step stays written";
        const auto taken = boxes.taken();
        ASSERT_EQ (taken.size(), seen + 1);
        EXPECT_EQ (taken.back().title, "Undo");
        EXPECT_EQ (taken.back().text, c.message);
        EXPECT_FALSE (history().canUndo());
        EXPECT_FALSE (history().canRedo()) << "the step is skipped, not kept";

        // The order matters: the window goes before the converters its links lead to. Clearing the
        // list makes the next converter simulated[0] again, which deviceSets() relies on, and a
        // new link factory is needed because openWindow() moved the last one away.
        closeWindow();
        simulated.clear();
        // The next case's converter is another unit with the same serial number: no values kept.
        stateHome.deleteRecursively();
        pendingLinks = std::make_unique<simlinks::SimulatedLinkFactory>();
    }
}

TEST_F (Undo, TheHistoryKeepsItsBoundAndFollowsTheConverterAcrossADrop)
{
    auto& sim = open();
    const int original = sim.getRegister (volumeRegister (0));
    // 20 drags more than the history holds. Going 40 down and 20 up by turns keeps the value
    // changing: even at the bottom of the fader, the next drag lifts it and the one after lowers
    // it again.
    for (int i = 0; i < tavo::UndoHistory::maxSteps + 20; ++i)
        drag (outputs().fader (0), i % 2 == 0 ? 40.0f : -20.0f);
    EXPECT_EQ (history().getUndoCount(), tavo::UndoHistory::maxSteps);
    EXPECT_LT (history().getBytes(), (size_t) 100 * 1024) << "a fader step is about 100 bytes";
    // The largest step changes every value of the converter; 500 of them stay under 16 MB.
    tavo::UndoStep every;
    // A mix value is counted as two entries, any other value as one.
    for (const auto& ref : tavo::values::allValues (*device (0)))
        every.entries.resize (every.entries.size() + (ref.family == tavo::values::Family::mix ? 2 : 1));
    // Growing the vector by small amounts can leave spare capacity; this asks for it to be given
    // up before the size is measured.
    every.entries.shrink_to_fit();
    // The shift gives 16 * 1048576 = 16777216 bytes, so with 500 steps one step may take about 33
    // kB.
    EXPECT_LT (every.bytes() * tavo::UndoHistory::maxSteps, (size_t) 16 << 20) << every.entries.size() << " values";
    const int last = sim.getRegister (volumeRegister (0));
    ASSERT_NE (last, original);

    // The converter falls silent and is dropped, then answers again and is found anew.
    tavo::sim::FaultOptions silent;
    silent.silent = true;
    sim.setFaults (silent);
    // At most 400 ticks of 16 ms, which is 6.4 s of the converter's time; the loop ends as soon as
    // the slot is empty.
    for (int i = 0; i < 400 && device (0) != nullptr; ++i)
        tick();
    ASSERT_EQ (device (0), nullptr);
    sim.setFaults ({});
    for (int i = 0; i < 400 && device (0) == nullptr; ++i)
        tick();
    ASSERT_NE (device (0), nullptr);
    tick (3);
    refreshNow();

    // The slot was empty in between, so the steps must have outlived the dropped device, and the
    // undo below has to work on the one found anew.
    EXPECT_EQ (history().getUndoCount(), tavo::UndoHistory::maxSteps);
    press (undoKey);
    EXPECT_NE (sim.getRegister (volumeRegister (0)), last);
    EXPECT_TRUE (history().canRedo());
}
