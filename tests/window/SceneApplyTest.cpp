// Opening a scene as the user does: the preview dialog, Apply clicked through the window's peer,
// the groups ticked, levels rising in steps, the backup before the writes and "Revert Last
// Scene", and the quick slots on Ctrl+N. Checked on the simulated converter's wire and registers.
#include "WindowFixture.h"

#include "devices/manager/UndoHistory.h"
#include "devices/protocol/RegisterAddresses.h"
#include "devices/protocol/RegisterMap.h"
#include "devices/values/DeviceValues.h"
#include "scenes/SceneBackups.h"
#include "support/Gestures.h"
#include "support/HeardOnTheWire.h"
#include "ui/dialogs/ScenePreview.h"
#include "ui/routing/MonitorSource.h"
#include "ui/routing/MonitorSourceOutputs.h"
#include "window/CommandIds.h"
#include "window/SceneSlotRow.h"

#include <csignal>
#include <map>
#include <sys/resource.h>
#include <set>

namespace
{
using tavo::values::Family;
using tavo::values::ValueRef;
const auto ctrl = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;

constexpr int monitorLeft = 4; // Monitor Out L's mixer channel

/** Tenths of a dB of an output volume register's code. */
int volumeTenths (int code) { return code >= 216 ? -960 : (24 - code) * 5; }
// The inverse of volumeTenths() for multiples of 5 from -960 up: code 24 is 0 dB and each code
// more is 0.5 dB less. -300 gives 24 + 60 = 84, and (24 - 84) * 5 is -300 again; -960 gives 216,
// from where on volumeTenths() reads each code as -960.
int volumeCode (int tenths) { return 24 - tenths / 5; }

// Gives each test a state folder of its own, so that the backups it counts are its own, and the
// means to follow an apply. A test opens a converter, sets its starting values, takes a mark(),
// acts through the window, and then asks which registers were written after that mark.
class SceneApply : public WindowFixture
{
protected:
    SceneApply()
    {
        folder.createDirectory();
        // Kept before the variable is replaced. A variable that was not set is kept as an empty
        // string.
        previousState = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});
        ::setenv ("XDG_STATE_HOME", folder.getChildFile ("state").getFullPathName().toRawUTF8(), 1);
    }

    ~SceneApply() override
    {
        // The window goes first, while the state folder and its variable are still those of the
        // test; anything it stores on closing then lands in the folder deleted below.
        closeWindow();
        ::setenv ("XDG_STATE_HOME", previousState.toRawUTF8(), 1);
        // This state is global to the process; a button or key left held would carry over into the
        // next test.
        juce::ModifierKeys::currentModifiers = {};
        folder.deleteRecursively();
    }

    /** A window on one simulated converter (a previous window and converter are closed). */
    tavo::sim::SimulatedDevice& open()
    {
        // The window is closed before the simulated converters are cleared, because its links lead
        // to them. A reference returned by an earlier open() is dead from here on, and so is an
        // earlier mark().
        closeWindow();
        simulated.clear();
        // A factory that is already pending is kept, and just its list of MIDI ports is replaced
        // below.
        if (pendingLinks == nullptr)
            pendingLinks = std::make_unique<simlinks::SimulatedLinkFactory>();
        auto& sim = makeDevice();
        pendingLinks->midiPorts = { &sim };
        openWindow().setVisible (true);
        // Lets the window do its first work with the converter here, before a test sets values or
        // takes its mark.
        tick (3);
        refreshNow();
        return sim;
    }

    /** The converter's register as this program wrote it, and the image read back. */
    void set (int address, int value)
    {
        device (0)->SetRegister (address, (juce::uint8) value);
        tick (2);
    }

    // Writes a minimal scene file for connection 0. Without an adapterPane the element is left out
    // altogether rather than written empty. A name used twice in a test overwrites the earlier
    // file.
    juce::File scene (const juce::String& name, const juce::String& outputsPane, const juce::String& adapterPane = {})
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText ("<Scene><Tavo Connection=\"0\">" + (adapterPane.isEmpty() ? juce::String() : "<AdapterPane>" + adapterPane + "</AdapterPane>")
                           + "<OutputsPane>" + outputsPane + "</OutputsPane></Tavo></Scene>");
        return f;
    }

    // Settles first, because the dialog appears or goes through the message loop. Null means that
    // no dialog has this title or that its content is not a preview; tests use that both to find
    // the preview and to show that it is gone.
    ScenePreview* preview (const char* title = "Open Scene")
    {
        tavo::test::settle();
        auto* dialog = tavo::test::findDialog (title);
        return dialog != nullptr ? dynamic_cast<ScenePreview*> (dialog->getContentComponent()) : nullptr;
    }

    /** Apply clicked, then the ticks of the ramp's 300 ms and a little more. */
    void clickApply (ScenePreview& p)
    {
        tavo::test::clickWithMouse (p.applyButton);
        // 30 ticks of 16 ms are 480 ms. The preview is closed by the click, so p must not be used
        // after this call.
        tick (30);
    }

    /** The registers written on the wire since the mark. */
    std::set<int> writtenSince (int mark)
    {
        std::set<int> out;
        auto lines = simlinks::heard (*simulated[0]);
        // From "write 17 = 84" this takes the 17. A set keeps one entry per register, so the many
        // writes of a rising level count once.
        for (int i = mark; i < lines.size(); ++i)
            if (lines[i].startsWith ("write "))
                out.insert (lines[i].fromFirstOccurrenceOf ("write ", false, false).upToFirstOccurrenceOf (" ", false, false).getIntValue());
        return out;
    }

    /** The values written to one register since the mark, in order. */
    std::vector<int> writesTo (int address, int mark)
    {
        std::vector<int> out;
        auto lines = simlinks::heard (*simulated[0]);
        // The " = " belongs to the prefix so that the whole address is compared: "write 1 = " does
        // not match a line for register 17. Repeated values are kept, since the course of a rise
        // is what the callers check.
        const auto prefix = "write " + juce::String (address) + " = ";
        for (int i = mark; i < lines.size(); ++i)
            if (lines[i].startsWith (prefix))
                out.push_back (lines[i].fromFirstOccurrenceOf (prefix, false, false).getIntValue());
        return out;
    }

    // The number of lines heard so far, which is the index of the first line still to come.
    int mark() { return simlinks::heard (*simulated[0]).size(); }

    /** Every value of the converter (mix values as their two crosspoints) by its name. */
    std::map<juce::String, ValueRef> valuesByName()
    {
        std::map<juce::String, ValueRef> names;
        for (auto ref : tavo::values::allValues (*device (0)))
        {
            // The preview names the left and right crosspoint of a mix separately, so each gets
            // its own name and reference here; the whole mix value is not entered.
            if (ref.family == Family::mix)
                for (auto part : { tavo::values::Part::left, tavo::values::Part::right })
                    names[tavo::values::nameOf ({ ref.family, ref.index, part })] = { ref.family, ref.index, part };
            else
                names[tavo::values::nameOf (ref)] = ref;
        }
        return names;
    }

    /** The lines of the preview ("name old → new") as values and the text after the arrow. */
    std::vector<std::pair<ValueRef, juce::String>> previewedValues (const ScenePreview& p)
    {
        const auto names = valuesByName();
        std::vector<std::pair<ValueRef, juce::String>> out;
        for (auto line : juce::StringArray::fromLines (p.getLinesText()))
        {
            line = line.trim();
            // Lines without an arrow, such as headings, announce no change and are skipped.
            if (! line.contains (juce::CharPointer_UTF8 ("\xe2\x86\x92")))
                continue;
            // The longest value name the line starts with.
            const juce::String* best = nullptr;
            // One name can be the start of another: with "A" and "A B" known, the line "A B 1 → 2"
            // fits both, and the longer is right. The space after the name keeps "A 1" from
            // matching a line for "A 10". The pointer stays valid because names is not changed
            // while it is in use.
            for (const auto& [name, ref] : names)
                if (line.startsWith (name + " ") && (best == nullptr || name.length() > best->length()))
                    best = &name;
            EXPECT_NE (best, nullptr) << "a line names no value: " << line;
            // A line without a known name has already failed the test above; it is left out here
            // instead of dereferencing null. The text kept is what follows the last arrow and its
            // space.
            if (best != nullptr)
                out.push_back ({ names.at (*best), line.fromLastOccurrenceOf (juce::CharPointer_UTF8 ("\xe2\x86\x92 "), false, false) });
        }
        return out;
    }

    /** A mouse drag on a slider by dy pixels, as the routing tests drag. */
    static void drag (juce::Slider& slider, float dy)
    {
        const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        // The button is held both in the events and in the global state, as with a real mouse,
        // until the drag is over.
        juce::ModifierKeys::currentModifiers = held;
        const auto start = slider.getLocalBounds().getCentre().toFloat();
        // The y axis points down, so a positive dy drags downwards.
        const auto end = start + juce::Point<float> (0, dy);
        const auto now = juce::Time::getCurrentTime();
        auto event = [&] (juce::Point<float> at, bool dragged)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, held, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &slider, &slider, now, start, now, 1, dragged);
        };
        slider.mouseDown (event (start, false));
        slider.mouseDrag (event (end, true));
        slider.mouseUp (event (end, true));
        juce::ModifierKeys::currentModifiers = {};
    }

    // Lies below the folder that the constructor puts into XDG_STATE_HOME.
    juce::File backups() const { return folder.getChildFile ("state/Vark/scene-backups"); }

    const juce::File folder = juce::File::createTempFile ("scene-apply");
    juce::String previousState;

    // A scene touching trims, the monitor's analog level, Monitor Out L, a mix crosspoint and mute.
    const juce::String adapter = "<LineInTrim Value=\"2\"/>";
    // Volumes are in tenths of a dB: -60 is -6.0 dB, and -960 is the bottom of the range.
    const juce::String outputs = "<MONITOR_ANALOG Volume=\"-60\"/>"
                                 "<OUTPUT_MON_LEFT Volume=\"0\" Dim=\"0\" Mute=\"0\">"
                                 "<INPUT_LINE_LEFT Volume=\"-60\" Mute=\"0\"/><INPUT_LINE_RIGHT Volume=\"-960\" Mute=\"1\"/>"
                                 "</OUTPUT_MON_LEFT>"
                                 "<OUTPUT_LINE_LEFT Volume=\"-100\" Dim=\"0\" Mute=\"1\"/>";
};
} // namespace

TEST_F (SceneApply, ThePreviewListsExactlyWhatApplyWritesAndNothingIsWrittenBefore)
{
    open();
    set (tavo::outputVolumeAddress (monitorLeft), volumeCode (-300));
    // Taken after the starting level is set; that write would otherwise count as one made by the
    // scene.
    const int start = mark();

    window->filesDropped ({ scene ("studio-a.trs", outputs, adapter).getFullPathName() }, 0, 0);
    auto* p = preview();
    ASSERT_NE (p, nullptr) << "the scene opens in its preview";
    // Gives a delayed write the time to show up before its absence is checked.
    tick (5);
    EXPECT_TRUE (writtenSince (start).empty()) << "nothing is written while the preview shows";

    const auto shown = previewedValues (*p);
    EXPECT_GE (shown.size(), 6u) << p->getLinesText();
    EXPECT_TRUE (p->getLinesText().contains (juce::CharPointer_UTF8 ("Monitor Out L volume -30.0 dB \xe2\x86\x92 0.0 dB"))) << p->getLinesText();
    EXPECT_TRUE (p->getLinesText().contains ("Mixer (")) << p->getLinesText();
    EXPECT_TRUE (p->getSummaryText().contains (juce::String ((int) shown.size()) + " changes of " + juce::String ((int) shown.size())))
        << p->getSummaryText();

    // TAVO_SCREENSHOT_DIR=folder: the preview as the README shows it.
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("TAVO_SCREENSHOT_DIR", {}); dir.isNotEmpty())
    {
        auto* dialog = tavo::test::findDialog ("Open Scene");
        const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds());
        juce::FileOutputStream out (juce::File (dir).getChildFile ("scene-preview.png"));
        // An existing file is opened for appending, so an older screenshot has to be cut off
        // before the new image is written.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Collected from the lines shown, not from the scene file, because the promise of the preview
    // is what is tested. A value may take several registers, and several values may share one; the
    // set covers both.
    std::set<int> expected;
    for (const auto& [ref, after] : shown)
        for (const auto& span : tavo::values::registersOf (ref))
            expected.insert (span.address);

    clickApply (*p);
    EXPECT_EQ (preview(), nullptr) << "Apply closes the preview";
    // Equality of the sets works both ways: no register is written that was not shown, and none
    // that was shown is left out.
    EXPECT_EQ (writtenSince (start), expected) << "the registers written are those of the lines shown";
    for (const auto& [ref, after] : shown)
        EXPECT_EQ (tavo::values::text (ref, tavo::values::read (ref, *device (0))), after) << tavo::values::nameOf (ref);
}

TEST_F (SceneApply, UntickedGroupsAreNotWrittenAndCancelWritesNothing)
{
    auto& sim = open();
    // The registers before both attempts; after the cancelled one they still hold, as nothing was
    // written.
    const auto before = sim.getRegisters (0, 2048);

    // Cancel: nothing.
    int start = mark();
    window->restoreScene (scene ("a.trs", outputs, adapter));
    auto* p = preview();
    ASSERT_NE (p, nullptr);
    tavo::test::clickWithMouse (p->cancelButton);
    // A write that came late, after the dialog had closed, would be caught here too.
    tick (5);
    EXPECT_EQ (preview(), nullptr);
    EXPECT_TRUE (writtenSince (start).empty());

    // The mixer unticked: no crosspoint gain or mix mute is written, the outputs are.
    start = mark();
    window->restoreScene (scene ("a.trs", outputs, adapter));
    p = preview();
    ASSERT_NE (p, nullptr);
    auto* mixer = p->getGroupToggle (scenes::Group::mixer);
    ASSERT_NE (mixer, nullptr);
    tavo::test::clickWithMouse (*mixer);
    EXPECT_FALSE (mixer->getToggleState());
    EXPECT_TRUE (p->getLinesText().contains ("not applied")) << p->getLinesText();
    clickApply (*p);

    // Each register belonging to a crosspoint gain or a mix mute, whether the scene names it or
    // not, so that a write beside the intended crosspoint is noticed as well.
    std::set<int> mixRegisters;
    for (int i = 0; i < tavo::values::rowOf (Family::mix).count; ++i)
        for (auto part : { tavo::values::Part::left, tavo::values::Part::right })
            for (const auto& span : tavo::values::registersOf ({ Family::mix, i, part }))
                mixRegisters.insert (span.address);
    for (int i = 0; i < tavo::values::rowOf (Family::mixMute).count; ++i)
        for (const auto& span : tavo::values::registersOf ({ Family::mixMute, i }))
            mixRegisters.insert (span.address);

    const auto written = writtenSince (start);
    // The wire shows a write even if it repeats the value already there; the comparison of values
    // below shows that the contents are unchanged.
    for (int a : written)
        EXPECT_EQ (mixRegisters.count (a), 0u) << "register " << a << " of the mixer was written";
    for (int a : mixRegisters)
        EXPECT_EQ (sim.getRegister (a), before[(size_t) a]) << "register " << a;
    // Proves that the apply took place at all: the scene mutes output 0, so its mute bit must
    // differ. Without such a change the checks above would pass on an apply that did nothing.
    EXPECT_NE (sim.getRegister (tavo::outputMuteBit (0).address), before[(size_t) tavo::outputMuteBit (0).address]) << "the outputs are applied";
    EXPECT_NE (sim.getRegister (REG_TRIM), before[REG_TRIM]) << "the trims are applied";
}

TEST_F (SceneApply, ASceneWithNothingToChangeSaysSo)
{
    open();
    const auto file = folder.getChildFile ("same.trs");
    // Saved and opened again with nothing changed in between, so each value in the file equals the
    // converter's.
    window->saveScene (file);
    window->restoreScene (file);
    auto* p = preview();
    ASSERT_NE (p, nullptr);
    EXPECT_TRUE (p->getSummaryText().startsWith ("Nothing to change")) << p->getSummaryText();
    tavo::test::clickWithMouse (p->cancelButton);
}

TEST_F (SceneApply, ARisingLevelAndAnUnmutedOutputRiseInStepsOverAbout300Ms)
{
    struct Case
    {
        const char* what;
        int volumeBefore; // tenths
        bool mutedBefore;
        const char* output; // the scene's Monitor Out L
        int lowest;         // where the level starts its rise
    };
    // The first case rises by 300 tenths from where it stands. In the second the fader is already
    // at 0 dB but muted; the level must first drop to -960 while nothing is heard, and then rise
    // by 960.
    const Case cases[] = {
        { "+30 dB", -300, false, "<OUTPUT_MON_LEFT Volume=\"0\" Mute=\"0\"/>", -300 },
        { "unmuted at 0 dB", 0, true, "<OUTPUT_MON_LEFT Volume=\"0\" Mute=\"0\"/>", -960 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a new converter and window, so neither levels nor undo steps carry over.
        auto& sim = open();
        const int volume = tavo::outputVolumeAddress (monitorLeft);
        const auto mute = tavo::outputMuteBit (monitorLeft);
        set (volume, volumeCode (c.volumeBefore));
        set (mute.address, c.mutedBefore ? mute.mask : 0);
        const int start = mark();

        window->restoreScene (scene ("ramp.trs", c.output));
        auto* p = preview();
        ASSERT_NE (p, nullptr);

        // Time moves with the ticks alone (16 ms each) while the level rises.
        clock.setStepPerReading (0);
        // peek() reads the clock without moving it, so the time measured is that of the ticks.
        const auto clicked = clock.peek();
        tavo::test::clickWithMouse (p->applyButton);
        std::vector<int> levels { volumeTenths (sim.getRegister (volume)) };
        juce::uint32 rising = 0;
        // Ends when the level reaches 0 dB, or after 60 ticks, which is 960 ms, if it does not. In
        // the muted case the level was at 0 before the click, so the loop runs only if the click
        // itself has already lowered it.
        for (int t = 1; t <= 60 && levels.back() != 0; ++t)
        {
            tick();
            levels.push_back (volumeTenths (sim.getRegister (volume)));
            rising = clock.peek() - clicked;
        }
        clock.setStepPerReading (1);
        EXPECT_EQ (levels.back(), 0);
        EXPECT_EQ (sim.getRegister (mute.address) & mute.mask, 0);
        // Time advances in steps of 16 ms, so 300 ms cannot be hit exactly: 19 ticks make 304. The
        // range leaves room for a tick or more on either side.
        EXPECT_GE (rising, 280u) << "the rise takes about 300 ms";
        EXPECT_LE (rising, 400u);

        // For the rise of 300 the limit is 300 / 15 + 5 = 25 tenths, or 2.5 dB; for 960 it is 64 +
        // 5 = 69 tenths.
        const int rise = -c.lowest, maxStep = rise / 15 + 5; // 15 steps, a step of the register's 0.5 dB more at most
        const auto writes = writesTo (volume, start);
        ASSERT_GE (writes.size(), 15u);
        // The first write must be the starting level itself, so that the rise does not begin with
        // a jump.
        EXPECT_EQ (volumeTenths (writes.front()), c.lowest);
        for (size_t i = 1; i < writes.size(); ++i)
        {
            const int step = volumeTenths (writes[i]) - volumeTenths (writes[i - 1]);
            EXPECT_GE (step, 0) << "write " << i;
            EXPECT_LE (step, maxStep) << "write " << i << ": never a jump above the step";
        }
        EXPECT_EQ (volumeTenths (writes.back()), 0);

        // The apply with its ramp is one undo step from a scene: what the output had before the
        // apply and the scene's, none of the steps between (an unmuted level ends where it began).
        const auto& step = window->getDeviceManager().getHistory (window->getActiveDevices()[0])->getUndoSteps().back();
        EXPECT_EQ (step.origin, tavo::StepOrigin::scene);
        using tavo::values::Family;
        // The one value that differs between before and after: the mute, going from 1 to 0, or the
        // volume, going from -300 to 0. In the muted case the volume falls and returns to 0, so it
        // must not appear as an entry.
        const auto changed = tavo::values::outputValue (c.mutedBefore ? Family::outputMute : Family::outputVolume, monitorLeft);
        const auto entry = std::find_if (step.entries.begin(), step.entries.end(), [changed] (const tavo::UndoStep::Entry& e) { return e.ref() == changed; });
        ASSERT_NE (entry, step.entries.end()) << step.name;
        EXPECT_EQ (entry->before().number, c.mutedBefore ? 1 : c.volumeBefore);
        EXPECT_EQ (entry->after().number, 0);
        EXPECT_EQ ((int) step.entries.size(), 1) << "the ramp's levels are inside the one step";

        if (c.mutedBefore)
        {
            // The mute goes only once the volume is down.
            auto lines = simlinks::heard (sim);
            // The mute was also written while the case was set up, and that earlier line would be
            // found first.
            lines.removeRange (0, start);
            // The code of -960 is 216. indexOf() compares whole lines and gives the first match.
            const int volumeDown = lines.indexOf ("write " + juce::String (volume) + " = " + juce::String (volumeCode (-960)));
            int unmuted = -1;
            for (int i = 0; i < lines.size() && unmuted < 0; ++i)
                if (lines[i].startsWith ("write " + juce::String (mute.address) + " = "))
                    unmuted = i;
            // Checked on its own because -1 means "not found", and any later write of the mute
            // would be greater than that.
            EXPECT_GE (volumeDown, 0);
            EXPECT_GT (unmuted, volumeDown);
        }
    }
}

TEST_F (SceneApply, EachApplyIsBackedUpFirstAndRevertLastSceneBringsTheBytesBack)
{
    auto& sim = open();
    set (tavo::outputVolumeAddress (monitorLeft), volumeCode (-300));
    // Includes the -30 dB just set, which is the state the revert has to restore.
    const auto before = sim.getRegisters (0, 2048);

    window->restoreScene (scene ("a.trs", outputs, adapter));
    auto* p = preview();
    ASSERT_NE (p, nullptr);
    const int start = mark();
    clickApply (*p);
    const auto written = writtenSince (start);
    ASSERT_FALSE (written.empty());

    // The backup's file name begins with this form of the serial number, which the checks below
    // search for.
    const auto serial = scenes::backupSerial (device (0)->GetSerial());
    auto files = backups().findChildFiles (juce::File::findFiles, false, "*.trs");
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (files[0].getFileName().startsWith (serial + "_")) << files[0].getFileName();
    // Taken before the first write: it holds the level from before.
    EXPECT_TRUE (files[0].loadFileAsString().contains ("<OUTPUT_MON_LEFT Volume=\"-300\"")) << "the backup holds the state before";

    // "Revert Last Scene..." from the main menu, with the same preview.
    juce::CommandID revert = 0;
    const auto menu = window->createMainMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Revert Last Scene...")
        {
            EXPECT_TRUE (it.getItem().isEnabled);
            revert = it.getItem().itemID;
        }
    ASSERT_EQ (revert, CommandIds::revertScene);
    window->getCommandManager().invokeDirectly (revert, false);
    p = preview ("Revert Last Scene");
    ASSERT_NE (p, nullptr);
    EXPECT_TRUE (p->getLinesText().contains (juce::CharPointer_UTF8 ("Monitor Out L volume 0.0 dB \xe2\x86\x92 -30.0 dB"))) << p->getLinesText();
    clickApply (*p);
    // Compared byte by byte for the registers that the first apply wrote, not just for the values
    // shown in the dialog.
    for (int a : written)
        EXPECT_EQ (sim.getRegister (a), before[(size_t) a]) << "register " << a;

    // Ten are kept, the newest.
    for (int i = 0; i < 11; ++i)
    {
        // Alternates between -10 and -20, so each scene differs from the one before and has
        // something to apply. With the first apply this makes at least 12, more than are kept.
        window->restoreScene (scene ("b.trs", "<OUTPUT_LINE_RIGHT Volume=\"" + juce::String (-10 * (i % 2 + 1)) + "\"/>"));
        p = preview();
        ASSERT_NE (p, nullptr);
        clickApply (*p);
    }
    files = backups().findChildFiles (juce::File::findFiles, false, serial + "_*.trs");
    EXPECT_EQ (files.size(), scenes::backupsKept);
}

TEST_F (SceneApply, NoBackupNoApplyAndTheUserIsToldWhy)
{
    auto& sim = open();
    // Slots count from 0 here, so + 2 is slot 3, the one that Ctrl+3 recalls. It is stored before
    // the level is lowered; a recall that went through would therefore change the -30 dB.
    window->getCommandManager().invokeDirectly (CommandIds::storeSlotFirst + 2, false);
    set (tavo::outputVolumeAddress (monitorLeft), volumeCode (-300));
    const auto ctrl3 = juce::KeyPress ('3', ctrl, 0);

    // The backup folder cannot be made: a file has its name (the state folder itself is the
    // program's, where it keeps each converter's last values).
    ASSERT_TRUE (folder.getChildFile ("state/Vark").createDirectory());
    // A plain file under this name stops the program from making a folder there, whatever rights
    // the user running the test has.
    ASSERT_TRUE (folder.getChildFile ("state/Vark/scene-backups").replaceWithText ("a file"));
    int start = mark();
    EXPECT_TRUE (tavo::test::pressKeysInWindow (*window, { ctrl3 }));
    tick (30);
    ASSERT_FALSE (boxes.taken().empty());
    EXPECT_TRUE (boxes.taken().back().text.contains ("The scene was not applied")) << boxes.taken().back().text;
    EXPECT_TRUE (boxes.taken().back().text.contains ("cannot be made")) << boxes.taken().back().text;
    EXPECT_TRUE (writtenSince (start).empty());
    EXPECT_EQ (sim.getRegister (tavo::outputVolumeAddress (monitorLeft)), volumeCode (-300));
    // Removed so that the folder can be made in the next part, where the failure has to come from
    // writing the backup.
    folder.getChildFile ("state/Vark/scene-backups").deleteFile();

    // A full disk: files may not grow past 4 KB while the key is pressed (the window's X
    // connection rules out a child process; a filesystem of our own needs one).
    start = mark();
    const auto already = boxes.taken().size();
    rlimit previous {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
    ::signal (SIGXFSZ, SIG_IGN);
    // Just the soft limit is lowered; the hard one stays, so the old value can be set again
    // without privileges. With SIGXFSZ ignored, a write past the limit fails with an error instead
    // of ending the process.
    rlimit small = previous;
    small.rlim_cur = 4096;
    if (::setrlimit (RLIMIT_FSIZE, &small) != 0)
        GTEST_SKIP() << "no file-size limit can be set here";
    EXPECT_TRUE (tavo::test::pressKeysInWindow (*window, { ctrl3 }));
    ::setrlimit (RLIMIT_FSIZE, &previous);
    ::signal (SIGXFSZ, SIG_DFL);
    // Run with the limit lifted again, and long enough for a whole rise to have been written if
    // the apply had gone ahead.
    tick (30);
    const auto taken = boxes.taken();
    // Exactly one box more than before: the user is told, and told once.
    ASSERT_EQ (taken.size(), already + 1);
    EXPECT_TRUE (taken.back().text.contains ("The scene was not applied")) << taken.back().text;
    EXPECT_TRUE (taken.back().text.contains ("no space left")) << taken.back().text;
    EXPECT_TRUE (writtenSince (start).empty());
    EXPECT_EQ (sim.getRegister (tavo::outputVolumeAddress (monitorLeft)), volumeCode (-300));
    // The pattern takes in files of every name, so a half-written backup under a temporary name
    // would be found too.
    EXPECT_TRUE (backups().findChildFiles (juce::File::findFiles, false, "*").isEmpty()) << "no backup is left cut short";
}

TEST_F (SceneApply, CtrlNRecallsASlotWithoutTheDialogAndAFaderMoveMarksItModified)
{
    auto& sim = open();
    const int volume = tavo::outputVolumeAddress (monitorLeft);
    EXPECT_TRUE (tavo::test::pressKeysInWindow (*window, { juce::KeyPress ('3', ctrl | shift, 0) }));
    // Read right after storing, as the value that the recall has to bring back; the level is then
    // moved away from it.
    const int stored = sim.getRegister (volume);
    set (volume, volumeCode (-300));

    EXPECT_TRUE (tavo::test::pressKeysInWindow (*window, { juce::KeyPress ('3', ctrl, 0) }));
    EXPECT_EQ (preview(), nullptr) << "no dialog";
    // A recalled slot rises in steps like an applied scene, so the register is compared after the
    // rise has had its time.
    tick (30);
    refreshNow();
    EXPECT_EQ (sim.getRegister (volume), stored);

    auto& row = main->getSlotRow();
    // The buttons are numbered like the keys: 3 is the slot of Ctrl+3. Slot 2 is checked as well,
    // so that marking more than the recalled one is noticed.
    EXPECT_TRUE (row.getButton (3).getToggleState()) << "slot 3 shows as recalled";
    EXPECT_FALSE (row.getButton (2).getToggleState());
    EXPECT_FALSE (row.getModifiedLabel().isVisible());

    // A fader moved on the routing page.
    drag (main->getDevicePane (0)->getOutputsPanel()->fader (0), 60);
    tick (3);
    refreshNow();
    EXPECT_TRUE (row.getModifiedLabel().isVisible()) << "modified after a change";
    // The slot stays marked as recalled: "modified" is shown in addition to it, not in its place.
    EXPECT_TRUE (row.getButton (3).getToggleState());
}
