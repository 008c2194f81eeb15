/*
 * Runs tavoctl command lines in-process against simulated converters and checks the exit code, the
 * output and what reached the device. A test puts devices behind the fixture's links with
 * addDevice, passes a line to run, and compares the result with expected text, with the device's
 * registers or with the messages the device heard. Registers keep their values from one run to the
 * next, so the order of runs within a test matters. The exit codes follow one scheme: 0 for
 * success, 1 when no converter is found or answers, 2 for a line that cannot be carried out as
 * written, and 3 when a setting is refused or not taken.
 */
#include "TavoctlFixture.h"

#include "settings/SettingsReaders.h"
#include "cli/HelpText.h"
#include "files/PropertiesXml.h"
#include "devices/protocol/RegisterAddresses.h"

namespace
{
using Tavoctl = TavoctlFixture;

// All rows run in turn on one device, so earlier rows shape later ones: "get 40 2" must see the
// starting -20.0 dB before REG_MONITOR_LEVEL is set, and plain "clock" must come before the rows
// that change the source or the rate.
TEST_F (Tavoctl, CommandTable)
{
    addDevice();
    struct Case
    {
        const char* line;
        int code;
        const char* out; // the whole standard output; nullptr: not checked
        const char* err; // a part of standard error
    };
    // A register offset is not simply added to the first address: REG_OUT_VOLUME+3 is 515, but +33
    // is 549, where 512 + 33 would be 545. Address 4 has no name, so its value prints as hex. For
    // mix the output comes first: in "mix 7 31", output 7 is AES Out R and source 31 is ADAT In 8.
    // A pan of -64 leaves the left at 0.0 dB and takes the right down to -48.0 dB.
    const Case cases[] = {
        { "list", 0, "0: Tavo 2Memory [TCP/IP] model Tavo, firmware 7.4 of 2024-03-18, serial 3122070123, XBay empty\n", "" },
        { "get REG_CLOCK", 0, "REG_CLOCK (3) = Internal, 48000 Hz, SynchroLock off\n", "" },
        { "get clock --raw", 0, "REG_CLOCK (3) = 21\n", "" },
        { "get 40 2", 0, "REG_MONITOR_LEVEL (40) = -20.0 dB\nREG_PHONES_LEVEL (41) = -20.0 dB\n", "" },
        { "get REG_OUT_VOLUME+33", 0, "REG_OUT_VOLUME+33 (549) = 0.0 dB\n", "" },
        { "get REG_MIX_VOLUME 2", 0, "REG_MIX_VOLUME+0 (1024) = 0.0 dB\nREG_MIX_VOLUME+1 (1025) = off\n", "" },
        { "get 4", 0, "4 = 0x00\n", "" },
        { "get foo", 2, "", "tavoctl: unknown register \"foo\"\n" },
        { "get REG_CLOCKK", 2, "", "did you mean \"REG_CLOCK\"?" },
        { "get REG_OUT_VOLUME+36", 2, "", "REG_OUT_VOLUME has values +0 to +35" },
        { "get 8192", 2, "", "unknown register \"8192\"" },
        { "set REG_MONITOR_LEVEL -6", 0, "REG_MONITOR_LEVEL (40) = -6.0 dB\n", "" },
        { "set REG_OUT_VOLUME+3 -0.5dB", 0, "REG_OUT_VOLUME+3 (515) = -0.5 dB\n", "" },
        { "set REG_RTA_SOURCE 0x03", 0, "REG_RTA_SOURCE (21) = 3\n", "" },
        { "set REG_MODEL 5", 3, "", "REG_MODEL is the converter's own register" },
        { "set REG_OUT_VOLUME -6", 2, "", "REG_OUT_VOLUME has 36 values" },
        { "set REG_MONITOR_LEVEL loud", 2, "", "give a level in dB" },
        { "set REG_TRIM 300", 2, "", "give a byte" },
        { "clock", 0, "clock Internal, 48000 Hz, SynchroLock off, locked\n", "" },
        { "clock Word Clock 96000", 0, nullptr, "" }, // locked or locking: the clock is the simulation's
        { "clock 44.1k", 0, nullptr, "" },
        { "clock Sundial", 2, "", "unknown clock \"Sundial\"" },
        { "volume \"Monitor Out\" -10", 0, "Monitor Out L: -10.0 dB (analog)\nMonitor Out R: -10.0 dB (analog)\n", "" },
        { "volume \"Monitor Out R\" -20 --digital", 0, "Monitor Out R: -20.0 dB\n", "" },
        { "volume 0 off", 0, "Line Out L: off\n", "" },
        { "volume Phones", 0, "Phones L: -20.0 dB (analog)\nPhones R: -20.0 dB (analog)\n", "" },
        { "volume \"Monitor Outt\" -3", 2, "", "did you mean \"Monitor Out\"?" },
        { "volume Phones 5", 2, "", "a volume is -96..0 dB or off" },
        { "mute \"Line Out\" on", 0, "Line Out L: muted\nLine Out R: muted\n", "" },
        { "mute \"Line Out\" off", 0, "Line Out L: unmuted\nLine Out R: unmuted\n", "" },
        { "volume \"Line Out L\" -inf", 0, "Line Out L: off\n", "" },
        { "mute \"Line Out\" maybe", 2, "", "mute takes on or off" },
        { "mix \"Monitor Out\" \"Play 01+02\" -6", 0,
          "Play 01 -> Monitor Out L: -6.0 dB\nPlay 01 -> Monitor Out R: off\nPlay 02 -> Monitor Out L: off\nPlay 02 -> Monitor Out R: -6.0 dB\n", "" },
        { "mix \"Monitor Out\" \"Line In L\" 0 -64", 0, "Line In L -> Monitor Out L: 0.0 dB\nLine In L -> Monitor Out R: -48.0 dB\n", "" },
        { "mix 7 31 +12", 0, "ADAT In 8 -> AES Out R: +12.0 dB\n", "" },
        { "mix \"Group A\" \"Line In\" 0", 2, "", "Group A has no mix of its own" },
        { "mix \"Line Out\" \"Line In\" 0 200", 2, "", "PAN runs from -128" },
        { "mix \"Line Out\" \"Line Inn\" 0", 2, "", "unknown source \"Line Inn\"; did you mean \"Line In\"?" },
        { "--device 1 clock", 1, "", "no converter with index 1 (1 found)" },
        { "frobnicate", 2, "", "unknown command \"frobnicate\"" },
        { "get REG_CLOCK --watch", 2, "", "get does not take --watch" },
        { "list --link carrier-pigeon", 2, "", "unknown link \"carrier-pigeon\"" },
        { "meters --timeout 0", 2, "", "--timeout takes a number of seconds" },
    };

    for (const auto& c : cases)
    {
        const auto r = run (c.line);
        EXPECT_EQ (r.code, c.code) << c.line << "\n"
                                   << r.err;
        if (c.out != nullptr)
        {
            EXPECT_EQ (r.out, c.out) << c.line;
        }
        // An empty err is found at position 0 of any string, so rows without a message do not
        // check standard error.
        EXPECT_NE (r.err.find (c.err), std::string::npos) << c.line << "\n"
                                                          << r.err;
    }
}

TEST_F (Tavoctl, WritesGoOutAsTheDeviceOperationsOfTheApplicationSendThem)
{
    auto& device = addDevice();
    // Two scales meet here. The analog REG_MONITOR_LEVEL rises with the level, 192 + 2 * dB, so -6
    // gives 180 and -10 gives 172. Digital volumes and mix levels are attenuations, 24 - 2 * dB,
    // so -10 gives 44, -6 gives 36, and off is 216, which would be -96 dB. A mix address is 1024 +
    // 32 * output + source: outputs 4 and 5 are Monitor Out, sources 8 and 9 are Play 01 and 02.
    // Left and right stay apart, so the two crossed addresses hold 216.
    const struct
    {
        const char* line;
        // Mutes are one bit per output: Phones are outputs 2 and 3, which makes 0x0C, and output
        // 33 is bit 33 - 32 = 1 of REG_OUT_MUTE_HI, which makes 0x02.
        std::vector<std::pair<int, int>> registers; // address, value on the device afterwards
    } cases[] = {
        { "set REG_MONITOR_LEVEL -6", { { REG_MONITOR_LEVEL, 180 } } },
        { "volume \"Monitor Out\" -10", { { REG_MONITOR_LEVEL, 172 } } },
        { "volume \"Monitor Out\" -10 --digital", { { 516, 44 }, { 517, 44 } } },
        { "volume \"Group B\" off", { { 556, 216 }, { 557, 216 } } },
        { "mute Phones on", { { REG_OUT_MUTE, 0x0C } } },
        { "mute 33 on", { { REG_OUT_MUTE_HI, 0x02 } } },
        { "mix \"Monitor Out\" \"Play 01+02\" -6", { { 1024 + 32 * 4 + 8, 36 }, { 1024 + 32 * 5 + 8, 216 }, { 1024 + 32 * 4 + 9, 216 }, { 1024 + 32 * 5 + 9, 36 } } },
        { "clock \"ADAT In\" 192000", { { REG_CLOCK, 0x57 } } },
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ (run (c.line).code, 0) << c.line;
        for (auto [address, value] : c.registers)
            EXPECT_EQ (device.getRegister (address), value) << c.line << " register " << address;
    }
}

// A malformed number is refused whole, never cut down to the part that parses: "-6.5.5" must not
// become -6.5.
TEST_F (Tavoctl, TextThatIsNotOneNumberOrNameWritesNothingAndExits2)
{
    auto& device = addDevice();
    const juce::String longName = juce::String::repeatedString ("x", 20000);
    const struct
    {
        // An owned string rather than const char*, because the last two rows are built from
        // longName and a pointer into such a temporary would dangle.
        juce::String line;
        const char* err;
    } cases[] = {
        // "-" and "." were once read as 0 dB, the loudest level.
        { "volume \"Monitor Out\" -", "a volume is" },
        { "volume \"Monitor Out\" .", "a volume is" },
        { "volume \"Monitor Out\" --6", "unknown option --6" },
        { "volume \"Monitor Out\" -6.", "a volume is" },
        { "volume \"Monitor Out\" .5", "a volume is" },
        { "volume \"Monitor Out\" -1e1", "a volume is" },
        { "volume \"Monitor Out\" -6.5.5", "a volume is" },
        { "mix \"Monitor Out\" \"Play 01+02\" -", "a mix level is" },
        { "mix \"Monitor Out\" \"Play 01+02\" -6 +-3", "PAN runs" },
        { "mix \"Monitor Out\" \"Play 01+02\" -6 3.5", "PAN runs" },
        { "set REG_MONITOR_LEVEL -", "give a level in dB" },
        { "clock 4.8.k", "unknown clock" },
        { "meters --interval .", "--interval takes a number of seconds" },
        // A name of any length is refused at once, without a search through every name.
        { "get " + longName, "unknown register" },
        { "volume " + longName + " -6", "unknown output" },
    };
    // The snapshot catches a write to any of these addresses, not just the one the line names. It
    // includes register 27, which a scan sets to 6 and the goodbye sets back to 0, so a command
    // that skipped its goodbye would fail the comparison too.
    const auto before = device.getRegisters (0, 8192);
    for (const auto& c : cases)
    {
        // Real time, because the fixture's clock would not show time spent computing.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto r = run (c.line);
        EXPECT_EQ (r.code, 2) << c.line.substring (0, 80) << "\n" << r.err;
        EXPECT_NE (r.err.find (c.err), std::string::npos) << c.line.substring (0, 80) << "\n" << r.err.substr (0, 200);
        EXPECT_EQ (device.getRegisters (0, 8192), before) << c.line.substring (0, 80) << ": nothing written";
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0) << c.line.substring (0, 80);
    }
}

// The code is 3 and not 2 because XBay is a valid clock name; it is this converter, with its empty
// bay, that cannot use it.
TEST_F (Tavoctl, TheXBayClockIsRefusedWithoutACardThatCanClockTheConverter)
{
    auto& device = addDevice(); // nothing in the bay
    const auto before = device.getRegister (REG_CLOCK);
    const auto r = run ("clock XBay");
    EXPECT_EQ (r.code, 3);
    EXPECT_NE (r.err.find ("no card in its expansion bay that can be its clock"), std::string::npos) << r.err;
    EXPECT_EQ (device.getRegister (REG_CLOCK), before);
}

// The environment is built by hand rather than through run, so that its last callable can report
// port 5646. No device is added, so the command ends with 1, and its error text must also name the
// held port.
TEST_F (Tavoctl, NoConverterOverTcpipNamesTheProgramHoldingTheRedirectorPort)
{
    std::ostringstream out, err;
    tavo::cli::Environment env { links, out, err, [this]
                                 { pause(); },
                                 []
                                 { return 0; },
                                 settingsFile.getFile(),
                                 []
                                 { return 5646; } };
    EXPECT_EQ (tavo::cli::runTavoctl ({ "--address", "127.0.0.1", "--timeout", "1", "list" }, env), 1);
    EXPECT_NE (err.str().find ("another program holds TCP port 5646"), std::string::npos) << err.str();
}

// The two commands meet the refusal at different points. set sends the raw value, reads the
// register and finds that it was not kept; clock goes through the device object, which refuses
// before sending.
TEST_F (Tavoctl, AWriteTheDeviceDoesNotTakeExits3)
{
    tavo::sim::IdentityOptions identity;
    identity.xbayKind = 21;
    identity.xbayFixesClock = true; // the Dante card dictates the clock
    auto& device = addDevice (identity);
    const auto before = device.getRegister (REG_CLOCK);

    auto r = run ("set REG_CLOCK 0x25");
    EXPECT_EQ (r.code, 3);
    // 0x25 is 37 in decimal, and 21 is the value the register still holds. It has nothing to do
    // with the card kind 21 set above.
    EXPECT_NE (r.err.find ("the converter did not take register 3 = 37 (it reads 21)"), std::string::npos) << r.err;

    r = run ("clock Internal");
    EXPECT_EQ (r.code, 3); // refused by the device object: nothing sent
    EXPECT_NE (r.err.find ("cannot be changed"), std::string::npos) << r.err;
    EXPECT_EQ (device.getRegister (REG_CLOCK), before);
}

// The goodbye is two messages in a fixed order: command 2, then register 27 back to 0, without
// which the device would go on reporting. "get foo" is in the list because a command that fails
// must part in the same way.
TEST_F (Tavoctl, EveryCommandTellsTheDeviceGoodbyeAsTheApplicationDoesAtExit)
{
    auto& device = addDevice();
    for (const char* line : { "list", "get REG_CLOCK", "meters", "set REG_TRIM 0x37", "get foo" })
    {
        // The device's record grows over all the runs, so the mark limits the checks to what this
        // line caused.
        const int mark = simlinks::heard (device).size();
        run (line);
        const auto heard = heardSince (device, mark);
        ASSERT_GE (heard.size(), 2) << line;
        EXPECT_TRUE (heard.contains ("write 27 = 6")) << line << ": the scan sets the reporting mode";
        EXPECT_EQ (heard[heard.size() - 2], "command 2") << line;
        EXPECT_EQ (heard[heard.size() - 1], "write 27 = 0") << line;
    }
}

TEST_F (Tavoctl, CtrlCEndsAWatchAndRestoresTheReportingMode)
{
    auto& device = addDevice();
    device.setInputLevel (0, -20.0);
    device.setInputLevel (1, -200.0);
    signalAt = 400; // about 6 s of meters at 16 ms per pause

    const auto r = run ("meters --watch \"Line In\" --interval 1");
    EXPECT_EQ (r.code, 0) << r.err;
    // 400 pauses of 16 ms are 6.4 s, so an interval of 1 s gives about six lines, and asking for 4
    // leaves room. The trim drops the final newline, which fromLines would turn into an empty last
    // line that fails the check below.
    const auto lines = juce::StringArray::fromLines (juce::String (r.out).trim());
    EXPECT_GE (lines.size(), 4);
    for (const auto& line : lines)
        EXPECT_TRUE (line.contains ("Line In L -20.0 (-20.0), Line In R -inf (-inf)")) << line;

    const auto heard = simlinks::heard (device);
    EXPECT_EQ (heard[heard.size() - 1], "write 27 = 0");
    EXPECT_EQ (device.getRegister (27), 0); // no longer streaming
}

TEST_F (Tavoctl, ADeviceThatFallsSilentMidCommandEndsItWithExit1WithinTheTimeout)
{
    auto& device = addDevice();
    juce::uint32 silentSince = 0;
    onPause = [&] (int round)
    {
        // Equality rather than >=, so that silentSince keeps the moment the silence began; later
        // rounds would push it forward and void the time limit below.
        if (round == 100)
        {
            tavo::sim::FaultOptions faults;
            faults.silent = true;
            device.setFaults (faults);
            silentSince = clock.peek();
        }
    };

    const auto r = run ("meters --watch --timeout 2");
    EXPECT_EQ (r.code, 1);
    EXPECT_NE (r.err.find ("no answer from the converter within 2 s"), std::string::npos) << r.err;
    EXPECT_FALSE (r.out.empty()); // it was watching before the device fell silent
    // The timeout of 2000 ms plus 200 ms of slack for the steps of the simulated clock.
    EXPECT_LE (clock.peek() - silentSince, 2200u);
}

TEST_F (Tavoctl, JsonCarriesTheSameValuesAsTheText)
{
    auto& device = addDevice();
    device.setInputLevel (0, -6.0);
    device.setInputLevel (1, -200.0);

    const auto list = juce::JSON::parse (juce::String (run ("list --json").out));
    ASSERT_TRUE (list.isArray());
    EXPECT_EQ (list[0]["name"].toString(), "Tavo 2Memory");
    EXPECT_EQ (list[0]["firmware"].toString(), "7.4");
    EXPECT_EQ (list[0]["serial"].toString(), "3122070123"); // as the about box prints it

    const auto get = juce::JSON::parse (juce::String (run ("get REG_MONITOR_LEVEL --json").out));
    EXPECT_EQ (get[0]["name"].toString(), "REG_MONITOR_LEVEL");
    EXPECT_EQ ((int) get[0]["raw"], 152);
    EXPECT_EQ ((double) get[0]["db"], -20.0);
    EXPECT_EQ (run ("get REG_MONITOR_LEVEL").out, "REG_MONITOR_LEVEL (40) = " + get[0]["value"].toString().toStdString() + "\n");

    const auto clockJson = juce::JSON::parse (juce::String (run ("clock --json").out));
    EXPECT_EQ (clockJson["source"].toString(), "Internal");
    EXPECT_EQ ((int) clockJson["rate"], 48000);
    EXPECT_EQ (clockJson["state"].toString(), "locked");

    // Two sources and two outputs give four entries, ordered by source: L to L, L to R, R to L, R
    // to R. Without a PAN argument the crossed ones are off.
    const auto mix = juce::JSON::parse (juce::String (run ("mix \"Line Out\" \"Line In\" -3 --json").out));
    ASSERT_EQ (mix.size(), 4);
    EXPECT_EQ (mix[0]["source"].toString(), "Line In L");
    EXPECT_EQ (mix[0]["output"].toString(), "Line Out L");
    EXPECT_EQ ((double) mix[0]["db"], -3.0);
    // Off has no figure in dB, so it is a null in the JSON, which JUCE parses into a void var. The
    // -200 dB input below is treated alike.
    EXPECT_TRUE (mix[1]["db"].isVoid()); // off

    const auto text = juce::String (run ("meters \"Line In\"").out);
    const auto meters = juce::JSON::parse (juce::String (run ("meters \"Line In\" --json").out));
    const auto left = meters["inputs"][0];
    EXPECT_EQ (left["name"].toString(), "Line In L");
    EXPECT_EQ ((double) left["level_dbfs"], -6.0);
    EXPECT_TRUE (meters["inputs"][1]["level_dbfs"].isVoid());
    EXPECT_TRUE (text.contains ("in  Line In L          -6.0   -6.0")) << text;
    EXPECT_TRUE (text.contains ("in  Line In R          -inf   -inf")) << text;
}

// Without --device, a command that could go to either unit is refused rather than sent to the
// first. list needs no choice, as it shows them all.
TEST_F (Tavoctl, SeveralConvertersNeedAChoice)
{
    addDevice();
    tavo::sim::IdentityOptions second;
    second.serial = { 22, 8, 7 };
    auto& other = addDevice (second);

    auto r = run ("list");
    EXPECT_EQ (r.code, 0);
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (r.out).trim()).size(), 2) << r.out;

    r = run ("get REG_CLOCK");
    EXPECT_EQ (r.code, 2);
    EXPECT_NE (r.err.find ("2 converters found; choose one with --device N"), std::string::npos) << r.err;

    EXPECT_EQ (run ("--device 1 set REG_MONITOR_LEVEL 0").code, 0);
    EXPECT_EQ (other.getRegister (REG_MONITOR_LEVEL), 192);
    EXPECT_NE (devices[0]->getRegister (REG_MONITOR_LEVEL), 192);
}

TEST_F (Tavoctl, ConvertersNamedInTheApplicationAreListedAndChosenByName)
{
    addDevice();
    tavo::sim::IdentityOptions second;
    second.serial = { 22, 8, 7 };
    auto& booth = addDevice (second);
    const auto listed = juce::JSON::parse (juce::String (run ("list --json").out));
    // The names are stored by serial, so the serials are taken as tavoctl itself prints them.
    const auto serial0 = listed[0]["serial"].toString(), serial1 = listed[1]["serial"].toString();
    ASSERT_TRUE (serial0.isNotEmpty() && serial1.isNotEmpty());

    // The settings file as the application writes it after "Rename Converter...".
    const auto nameThem = [this, &serial0, &serial1] (const juce::String& first, const juce::String& other)
    {
        juce::PropertySet values;
        tavo::settingsKeys::writeConverterName (values, serial0, first);
        tavo::settingsKeys::writeConverterName (values, serial1, other);
        values.setValue (tavo::settingsKeys::validConnections, (int) CMidiConnections::tcpipBit);
        // juce::FileOutputStream appends to an existing file, so without the deletion the second
        // row would leave two documents in one file. The stream closes when the lambda returns,
        // before run reads the file.
        settingsFile.getFile().deleteFile();
        juce::FileOutputStream out (settingsFile.getFile());
        tavo::writePropertiesXml (values.getAllProperties(), out);
    };

    struct Case
    {
        const char* first;
        const char* other;
        const char* line;
        int code;
        const char* output; // a part of standard output, or of standard error when the code is not 0
    };
    // A given name stands in front of the numbered default name. An empty one counts as none, so
    // "1: 2: Tavo 2Memory" is index 1 followed by the default name, whose own number starts from
    // 1. Names match without regard to case, as booth shows. A name no unit has gives 1; a name
    // two units share gives 2.
    const Case cases[] = {
        { "Studio A", "Booth", "list", 0, "0: Studio A (1: Tavo 2Memory) [TCP/IP]" },
        { "Studio A", "Booth", "list", 0, "1: Booth (2: Tavo 2Memory) [TCP/IP]" },
        { "Studio A", "", "list", 0, "1: 2: Tavo 2Memory [TCP/IP]" },
        { "Studio A", "Booth", "list --json", 0, "\"given_name\": \"Booth\"" },
        { "Studio A", "", "list --json", 0, "\"given_name\": null" },
        { "Studio A", "Booth", "--device booth set REG_MONITOR_LEVEL 0", 0, "REG_MONITOR_LEVEL (40) = 0.0 dB" },
        { "Studio A", "Booth", "--device \"Studio A\" clock", 0, "clock Internal" },
        { "Studio A", "Booth", "--device Nowhere clock", 1, "no converter named \"Nowhere\" (see tavoctl list)" },
        { "Booth", "Booth", "--device Booth clock", 2, "2 converters are named \"Booth\"" },
        { "Studio A", "Booth", "--device= clock", 2, "--device takes a device index or a converter's name" },
    };
    for (const auto& c : cases)
    {
        nameThem (c.first, c.other);
        const auto r = run (c.line);
        EXPECT_EQ (r.code, c.code) << c.line << "\n" << r.err;
        EXPECT_NE ((c.code == 0 ? r.out : r.err).find (c.output), std::string::npos) << c.line << "\n" << r.out << r.err;
    }
    // Only one row writes this register, and the rows after it leave it alone, so the value still
    // stands here.
    EXPECT_EQ (booth.getRegister (REG_MONITOR_LEVEL), 192) << "--device booth chose the converter named Booth";
    EXPECT_NE (devices[0]->getRegister (REG_MONITOR_LEVEL), 192);
}

TEST_F (Tavoctl, NoConverterExits1AfterTheTimeout)
{
    const auto start = clock.peek();
    const auto r = run ("list --timeout 3");
    EXPECT_EQ (r.code, 1);
    EXPECT_EQ (r.err, "tavoctl: no converter found\n");
    EXPECT_LE (clock.peek() - start, 3500u);
}

// Options win over the settings file, and the file over the defaults. links.created gains an entry
// for each link opened, so it is cleared between runs.
TEST_F (Tavoctl, LinksComeFromTheOptionsElseTheApplicationsSettings)
{
    addDevice();
    settingsFile.getFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                            "  <VALUE name=\"ValidConnections\" val=\"24\"/>\n"
                                            "  <VALUE name=\"TCPIPAddress\" val=\"127.0.0.9\"/>\n</PROPERTIES>\n");
    run ("list");
    EXPECT_EQ (links.created, juce::StringArray ({ "dante", "tcpip" }));
    EXPECT_EQ (links.tcpipAddress, "127.0.0.9");

    links.created.clear();
    run ("list --link midi --link pcie --timeout 1");
    // The links open in a fixed order, not in that of the options: midi was asked for first, yet
    // pcie leads.
    EXPECT_EQ (links.created, juce::StringArray ({ "pcie", "midi" }));

    links.created.clear();
    run ("list --address 127.0.0.5");
    EXPECT_EQ (links.created, juce::StringArray ({ "tcpip" }));
    EXPECT_EQ (links.tcpipAddress, "127.0.0.5");

    settingsFile.getFile().replaceWithText ("not a settings file");
    links.created.clear();
    run ("list --timeout 1");
    links.created.removeDuplicates (false); // each scan of the timeout opens them again
    EXPECT_EQ (links.created, juce::StringArray ({ "dante", "pcie", "midi" }));  // the application's default links when the settings say nothing
    EXPECT_EQ (settingsFile.getFile().loadFileAsString(), "not a settings file"); // never written
}

// The same usage text is looked for in the general help, the command's own help and the manual
// page, so a change to a command's description has to show in all three.
TEST_F (Tavoctl, HelpComesFromTheOneDescription)
{
    auto r = run ("--help");
    EXPECT_EQ (r.code, 0);
    EXPECT_NE (r.out.find ("Usage: tavoctl [OPTIONS] COMMAND [ARGUMENTS]"), std::string::npos);
    EXPECT_NE (r.out.find ("  mix OUTPUT SOURCE [DB [PAN]]"), std::string::npos);

    r = run ("mix --help");
    EXPECT_EQ (r.code, 0);
    EXPECT_NE (r.out.find ("Usage: tavoctl [OPTIONS] mix OUTPUT SOURCE [DB [PAN]]"), std::string::npos) << r.out;
    EXPECT_EQ (devices.size(), 0u); // no device needed for help

    const auto page = tavo::cli::manualPage ("1.0.26", "2026-12-16");
    EXPECT_TRUE (page.startsWith (".TH TAVOCTL 1 \"2026-12-16\" \"Tavo Remote 1.0.26\""));
    EXPECT_TRUE (page.contains (".B mix OUTPUT SOURCE [DB [PAN]]"));
    // In roff, \- is the plain minus sign, which keeps options on the page as they are typed. Each
    // doubled backslash here is a single one in the page.
    EXPECT_TRUE (page.contains ("\\-\\-timeout"));
}
} // namespace
