// tavoctl scene load's options (--only, --ramp, --no-ramp), the backup before a load, and the
// quick slots (scene slot N [store]), run in process against simulated converters.
#include "TavoctlFixture.h"

#include "devices/protocol/RegisterAddresses.h"
#include "devices/protocol/RegisterMap.h"
#include "devices/values/DeviceValues.h"
#include "scenes/SceneLoadOptions.h"

#include <map>
#include <set>

namespace
{
constexpr int monitorLeft = 4;
// Turns a volume register's code into tenths of a dB: code 24 is 0 dB and each code above it is
// 0.5 dB lower, so 84 gives (24 - 84) * 5 = -300. Codes from 216 up are all taken as the floor of
// -960, while 215 still gives -955.
int volumeTenths (int code) { return code >= 216 ? -960 : (24 - code) * 5; }

// Points the state folder at a temporary one for each test, so backups land where the test can
// count, break and delete them. The environment belongs to the whole process, so the earlier value
// is kept and put back.
class TavoctlSceneLoad : public TavoctlFixture
{
protected:
    TavoctlSceneLoad()
    {
        folder.createDirectory();
        previousState = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});
        ::setenv ("XDG_STATE_HOME", folder.getChildFile ("state").getFullPathName().toRawUTF8(), 1);
    }

    ~TavoctlSceneLoad() override
    {
        ::setenv ("XDG_STATE_HOME", previousState.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    /** One converter, alone on the link, in a state of its own. */
    tavo::sim::SimulatedDevice& freshDevice()
    {
        // Takes earlier converters off the link so the new one is converter 0, the one the scenes
        // address. The fixture still owns them, so references from earlier calls stay valid.
        links.tcpip.clear();
        auto& d = addDevice();
        d.setRegister (REG_TRIM, 0x33);
        d.setRegister (REG_DIGITAL_IO, 0x01);
        d.setRegister (tavo::outputVolumeAddress (monitorLeft), 84); // -30 dB
        for (int i = 0; i < 8; ++i)
            d.setRegister (tavo::mixVolumeAddress (monitorLeft, i), 60);
        return d;
    }

    /** A scene touching every group it can hold: trims, digital I/O, the mixer and the outputs. */
    juce::File scene()
    {
        // Rewritten at every call. Volumes are in tenths of a dB: monitor left goes to 0 from the
        // -30 dB of freshDevice, a rise that would ramp, so tests that want plain writes add
        // --no-ramp.
        auto f = folder.getChildFile ("all.trs");
        f.replaceWithText ("<Scene><Tavo Connection=\"0\"><AdapterPane><LineInTrim Value=\"1\"/><DigIOLO Value=\"6\"/></AdapterPane>"
                           "<OutputsPane><OUTPUT_MON_LEFT Volume=\"0\" Mute=\"0\"><INPUT_LINE_LEFT Volume=\"-120\" Mute=\"1\"/></OUTPUT_MON_LEFT>"
                           "<OUTPUT_LINE_LEFT Volume=\"-100\" Mute=\"1\"/></OutputsPane></Tavo></Scene>");
        return f;
    }

    /** The groups of the values each register holds. */
    static std::map<int, std::set<scenes::Group>> groupsByRegister()
    {
        // A set, because one register can hold bits of several values, and those may belong to
        // different groups.
        std::map<int, std::set<scenes::Group>> out;
        for (int f = 0; f < tavo::values::numFamilies; ++f)
        {
            const auto family = (tavo::values::Family) f;
            for (int i = 0; i < tavo::values::rowOf (family).count; ++i)
                for (auto part : { tavo::values::Part::whole, tavo::values::Part::left, tavo::values::Part::right })
                {
                    // Left and right parts are asked for only in the mix family; the other
                    // families are covered by the whole value.
                    if (part != tavo::values::Part::whole && family != tavo::values::Family::mix)
                        continue;
                    for (const auto& span : tavo::values::registersOf ({ family, i, part }))
                        out[span.address].insert (scenes::groupOf ({ family, i, part }));
                }
        }
        return out;
    }

    // Parses a line such as "write 260 = 24" into { 260, 24 }, in the order heard. Register 27 is
    // the reporting mode and no scene value; the space after 27 in the filter keeps registers such
    // as 270 in.
    static std::vector<std::pair<int, int>> writesSince (tavo::sim::SimulatedDevice& d, int mark)
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& line : heardSince (d, mark))
            if (line.startsWith ("write ") && ! line.startsWith ("write 27 "))
                out.push_back ({ line.fromFirstOccurrenceOf ("write ", false, false).getIntValue(), line.fromFirstOccurrenceOf (" = ", false, false).getIntValue() });
        return out;
    }

    juce::File backups() const { return folder.getChildFile ("state/Vark/scene-backups"); }

    const juce::File folder = juce::File::createTempFile ("tavoctl-scene");
    juce::String previousState;
};
} // namespace

TEST_F (TavoctlSceneLoad, OnlyTheNamedGroupsAreWritten)
{
    using G = scenes::Group;
    struct Case
    {
        const char* options;
        // The groups expected to be written, which can be fewer than --only names: clock is asked
        // for below but has nothing in the scene.
        std::set<G> groups;
    };
    const Case cases[] = {
        { "--only mixer", { G::mixer } },
        { "--only outputs,inputs", { G::outputs, G::inputs } },
        { "--only Digital-IO", { G::digitalIo } },
        { "--only clock,mixer,outputs", { G::mixer, G::outputs } }, // the scene holds no clock
        { "", { G::inputs, G::digitalIo, G::mixer, G::outputs } },
    };
    const auto groupsOf = groupsByRegister();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options);
        auto& d = freshDevice();
        const int mark = simlinks::heard (d).size();
        const auto r = run ("scene load \"" + scene().getFullPathName() + "\" --no-ramp " + c.options);
        ASSERT_EQ (r.code, 0) << r.err;

        std::set<G> written;
        for (const auto& [address, value] : writesSince (d, mark))
        {
            // at() throws for a register that holds no known value, so a stray write fails the
            // test too. A register shared by groups passes if at least one of them was chosen.
            const auto& groups = groupsOf.at (address);
            written.insert (groups.begin(), groups.end());
            bool chosen = false;
            for (auto g : groups)
                chosen = chosen || c.groups.count (g) > 0;
            EXPECT_TRUE (chosen) << "register " << address << " is outside the groups";
        }
        // The other direction: without it a load that wrote nothing would pass the loop above.
        for (auto g : c.groups)
            EXPECT_EQ (written.count (g), 1u) << scenes::groupName (g) << " is written";

        // The lines printed are of those groups alone.
        for (const auto& line : juce::StringArray::fromLines (r.out))
            if (line.startsWith ("  ") && line.contains (": ") && ! line.startsWith ("  backup:") && ! line.startsWith ("  skipped"))
            {
                // Reads the group back from the start of the line: "  mixer: ..." gives "mixer",
                // which parseGroups turns into a mask with one bit. The index of the highest set
                // bit is then the Group value.
                juce::String error;
                const auto g = scenes::parseGroups (line.trim().upToFirstOccurrenceOf (":", false, false), error);
                ASSERT_TRUE (g.has_value()) << line;
                EXPECT_EQ (c.groups.count ((G) juce::findHighestSetBit (*g)), 1u) << line;
            }
    }
}

TEST_F (TavoctlSceneLoad, OptionsThatDoNotFitAreUsageErrors)
{
    // With a converter present, exit code 2 must come from the command line and not from an empty
    // link.
    freshDevice();
    const auto file = scene().getFullPathName();
    struct Case
    {
        juce::String commandLine;
        const char* message;
    };
    const Case cases[] = {
        { "scene load \"" + file + "\" --only speakers", "unknown scene group \"speakers\"" },
        { "scene load \"" + file + "\" --only ,", "no scene group named" },
        { "scene load \"" + file + "\" --ramp --no-ramp", "exclude each other" },
        { "scene save \"" + folder.getChildFile ("x.trs").getFullPathName() + "\" --only mixer", "are for loading a scene" },
        { "scene slot 3 store --no-ramp", "are for loading a scene" },
        { "scene slot 9", "from 1 to 8" },
        { "scene slot x", "from 1 to 8" },
        { "volume 0 --only mixer", "does not take --only" },
    };
    for (const auto& c : cases)
    {
        const auto r = run (c.commandLine);
        EXPECT_EQ (r.code, 2) << c.commandLine;
        EXPECT_NE (r.err.find (c.message), std::string::npos) << c.commandLine << ": " << r.err;
    }
}

TEST_F (TavoctlSceneLoad, ALevelRisingMoreThan12DbRampsUnlessNoRampIsGiven)
{
    struct Case
    {
        const char* options;
        bool ramps;
    };
    // No option and --ramp must behave alike: ramping is the default for a rise like this one, 30
    // dB against the limit of 12.
    const Case cases[] = { { "", true }, { "--ramp", true }, { "--no-ramp", false } };
    const int volume = tavo::outputVolumeAddress (monitorLeft);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options);
        auto& d = freshDevice();
        auto f = folder.getChildFile ("up.trs");
        f.replaceWithText ("<Scene><Tavo Connection=\"0\"><OutputsPane><OUTPUT_MON_LEFT Volume=\"0\"/></OutputsPane></Tavo></Scene>");

        // The level the converter holds at each pause, and when.
        std::vector<std::pair<juce::uint32, int>> samples;
        // pause() calls this after moving the clock and running the devices, so each sample is the
        // level reached by that time. It captures locals of this pass, so it is cleared below
        // before they go out of scope.
        onPause = [&] (int) { samples.push_back ({ clock.peek(), volumeTenths (d.getRegister (volume)) }); };
        const int mark = simlinks::heard (d).size();
        clock.setStepPerReading (0); // time moves with the pauses alone, 16 ms each
        const auto r = run ("scene load \"" + f.getFullPathName() + "\" " + c.options);
        clock.setStepPerReading (1);
        onPause = nullptr;
        ASSERT_EQ (r.code, 0) << r.err;

        std::vector<int> levels;
        for (const auto& [address, value] : writesSince (d, mark))
            if (address == volume)
                levels.push_back (volumeTenths (value));
        ASSERT_FALSE (levels.empty());
        EXPECT_EQ (levels.back(), 0);
        if (! c.ramps)
        {
            EXPECT_EQ (levels, std::vector<int> { 0 }) << "one write";
            continue;
        }
        EXPECT_NE (r.out.find ("ramp: Monitor Out L volume -30.0 dB -> 0.0 dB in 15 steps over 300 ms"), std::string::npos) << r.out;
        EXPECT_EQ (levels.size(), 16u) << "the lower level, then 15 steps";
        EXPECT_EQ (levels.front(), -300);
        for (size_t i = 1; i < levels.size(); ++i)
        {
            EXPECT_GE (levels[i], levels[i - 1]);
            // One step is 300 / 15 = 20 tenths; the extra 5 leaves room for one register code.
            EXPECT_LE (levels[i] - levels[i - 1], 300 / 15 + 5) << "never a jump above the step";
        }
        // From the first step (-28 dB) to the fourteenth (-2 dB): 13 steps of 20 ms.
        juce::uint32 firstStep = 0, fourteenth = 0;
        // Zero stands for not seen yet, which works because the clock starts at 100000. The
        // fourteenth step is -300 + 14 * 20 = -20 tenths.
        for (const auto& [time, level] : samples)
        {
            if (firstStep == 0 && level > -300)
                firstStep = time;
            if (fourteenth == 0 && level >= -20)
                fourteenth = time;
        }
        ASSERT_NE (fourteenth, 0u) << ::testing::PrintToString (samples);
        // The 13 steps take 260 ms, but a level is seen only at a pause, every 16 ms, so the
        // measured span can be a little shorter or longer. The lower bound catches steps sent
        // without waiting; the upper one leaves slack for pauses that overrun a step.
        EXPECT_GE (fourteenth - firstStep, 240u) << "the steps take their time";
        EXPECT_LE (fourteenth - firstStep, 340u);
    }
}

TEST_F (TavoctlSceneLoad, ALoadIsBackedUpFirstAndNotMadeWithoutItsBackup)
{
    auto& d = freshDevice();
    auto r = run ("scene load \"" + scene().getFullPathName() + "\" --no-ramp");
    ASSERT_EQ (r.code, 0) << r.err;
    const auto files = backups().findChildFiles (juce::File::findFiles, false, "*.trs");
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (files[0].getFileName().startsWith ("3122070123_")) << files[0].getFileName();
    EXPECT_TRUE (files[0].loadFileAsString().contains ("<OUTPUT_MON_LEFT Volume=\"-300\"")) << "the state before the load";
    EXPECT_NE (r.out.find ("backup: " + files[0].getFullPathName().toStdString()), std::string::npos) << r.out;

    // A dry run makes none; a folder that cannot be made refuses the load.
    EXPECT_EQ (run ("scene load \"" + scene().getFullPathName() + "\" --dry-run").code, 0);
    EXPECT_EQ (backups().findChildFiles (juce::File::findFiles, false, "*.trs").size(), 1);

    auto& fresh = freshDevice();
    backups().deleteRecursively();
    folder.getChildFile ("state/Vark").deleteRecursively();
    // A plain file where the Vark folder should be makes it impossible to create scene-backups
    // below it, whatever rights the test runs with.
    folder.getChildFile ("state/Vark").replaceWithText ("a file, not a folder");
    const auto before = fresh.getRegisters (0, 2048);
    const int mark = simlinks::heard (fresh).size();
    r = run ("scene load \"" + scene().getFullPathName() + "\"");
    // A failed backup exits with 3, apart from the 2 of a usage error, and the load stops before
    // its first write.
    EXPECT_EQ (r.code, 3);
    EXPECT_NE (r.err.find ("the scene is not loaded"), std::string::npos) << r.err;
    EXPECT_NE (r.err.find ("cannot be made"), std::string::npos) << r.err;
    EXPECT_TRUE (writesSince (fresh, mark).empty());
    EXPECT_EQ (fresh.getRegisters (0, 2048), before);
    (void) d;
}

TEST_F (TavoctlSceneLoad, SlotsAreStoredByTheConverterSerialAndRecalled)
{
    auto& d = freshDevice();
    const int volume = tavo::outputVolumeAddress (monitorLeft);
    // Stored at 0 dB and lowered to code 84 (-30 dB) afterwards, so the recall has to change the
    // register and rises far enough to ramp.
    d.setRegister (volume, 24); // 0 dB
    auto r = run ("scene slot 3 store");
    ASSERT_EQ (r.code, 0) << r.err;
    EXPECT_EQ (r.out, "converter 0: stored in slot 3\n");
    const auto settings = settingsFile.getFile().loadFileAsString();
    EXPECT_TRUE (settings.contains ("name=\"SceneSlot_3122070123_3\"")) << settings.substring (0, 300);
    EXPECT_TRUE (settings.contains ("name=\"ValidConnections\" val=\"16\"")) << "the other settings stay";

    d.setRegister (volume, 84);
    r = run ("scene slot 3");
    ASSERT_EQ (r.code, 0) << r.err;
    EXPECT_EQ (d.getRegister (volume), 24);
    EXPECT_NE (r.out.find ("ramp: Monitor Out L volume"), std::string::npos) << "recalled with the ramp: " << r.out;

    r = run ("scene slot 4");
    EXPECT_EQ (r.code, 2);
    EXPECT_NE (r.err.find ("slot 4 is empty"), std::string::npos) << r.err;

    // A damaged slot is refused, not loaded.
    auto text = settingsFile.getFile().loadFileAsString();
    // Position of the first character of the stored value: where the searched text begins plus its
    // length. Swapping 12 characters for 12 keeps the value's length, so the damage is in the
    // content alone.
    const auto at = text.indexOf ("SceneSlot_3122070123_3\" val=\"") + juce::String ("SceneSlot_3122070123_3\" val=\"").length();
    text = text.replaceSection (at, 12, "AAAAAAAAAAAA");
    settingsFile.getFile().replaceWithText (text);
    r = run ("scene slot 3");
    EXPECT_EQ (r.code, 2);
    EXPECT_NE (r.err.find ("slot 3 cannot be read"), std::string::npos) << r.err;
}
