// tavoctl beside a running Tavo Remote: every command goes through the control service with the
// output and writes it has on the links; --service and --direct choose the way.
#include "service/ServiceFixture.h"

#include "cli/Commands.h"
#include "simulator/DeviceRegisters.h"
#include "support/HeardOnTheWire.h"

#include <map>
#include <regex>
#include <sstream>

namespace
{
/** A control service on a simulated converter (the running Tavo Remote), and tavoctl run in
    process beside it; every pause of tavoctl is a round of the service. What tavoctl finds on its
    own links is a second simulated converter, alike, on the same link: what --direct reaches. */
class TavoctlServiceTest : public ServiceFixture
{
protected:
    TavoctlServiceTest()
    {
        settingsFile.getFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                "  <VALUE name=\"ValidConnections\" val=\"2\"/>\n</PROPERTIES>\n");
        ownLinks.pcie = { &ownConverter };
    }

    struct Result
    {
        int code;
        std::string out, err;
    };

    Result run (const juce::String& commandLine)
    {
        auto words = juce::StringArray::fromTokens (commandLine, " ", "\"");
        for (auto& w : words)
            w = w.unquoted();
        words.removeEmptyStrings();

        std::ostringstream out, err;
        tavo::cli::Environment env { ownLinks, out, err, [this]
                                     {
                                         tick();
                                         ownLinks.pump();
                                     },
                                     []
                                     { return 0; },
                                     settingsFile.getFile() };
        const int code = tavo::cli::runTavoctl (words, env);
        return { code, out.str(), err.str() };
    }

    /** The value writes a converter heard since the last call (the host mode is the manager's). */
    static juce::StringArray writesOf (tavo::sim::SimulatedDevice& device)
    {
        juce::StringArray writes;
        for (const auto& line : simlinks::heard (device))
            if (line.startsWith ("write") && ! line.startsWith ("write 27 "))
                writes.add (line);
        device.getWireRecord().clear();
        return writes;
    }

    /** A dump's lines without the registers the converter streams. */
    static std::string withoutStreamedRegisters (const std::string& dump)
    {
        juce::StringArray lines;
        lines.addLines (dump);
        juce::StringArray kept;
        for (const auto& line : lines)
            if (! line.startsWith ("REG_METERS") && ! line.startsWith ("REG_RTA_BANDS"))
                kept.add (line);
        return kept.joinIntoString ("\n").toStdString();
    }

    /** Output with the backups' names left out: they hold the time of the load. */
    static std::string withoutBackupNames (const std::string& out)
    {
        const std::regex name ("scene-backups/[^\"\\n]+\\.trs");
        return std::regex_replace (out, name, "scene-backups/BACKUP.trs");
    }

    tavo::sim::SimulatedDevice ownConverter;
    simlinks::SimulatedLinkFactory ownLinks;
    juce::TemporaryFile settingsFile { ".xml" };
};

TEST_F (TavoctlServiceTest, EveryCommandThroughTheServicePrintsAndWritesAsTheLinksDo)
{
    tavo::service::ServiceOptions options;
    options.version = JUCE_STRINGIFY (TAVO_VERSION); // a saved scene names the program's version
    juce::PropertySet runningSettings;                // where the running program keeps its slots
    keepSlotsIn (runningSettings, options);
    start (options);
    // Steady levels on both converters, one input over full scale: the same meters, peaks and clips.
    for (auto* converter : { simulated.get(), &ownConverter })
        for (int ch = 0; ch < 32; ++ch)
            converter->setInputLevel (ch, ch == 1 ? 1.0 : -40.0 + ch);

    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto scene = folder.getFile().getChildFile ("mix.trs");
    const auto sceneArgument = scene.getFullPathName();

    // Each runs through the service, then with --direct against the converter alike on the links;
    // in order, as later ones read what earlier ones changed.
    const juce::String cases[] = {
        "volume \"Monitor Out\" -12",
        "volume \"Line Out\" --json",
        "mute \"Monitor Out L\" on",
        "mix \"Monitor Out\" \"Line In\" -6 64",
        "mix \"Phones L\" \"Play 01\" -3",
        "mix \"Monitor Out\" \"Play 01+02\" --json",
        "clock Internal 48000",
        "clock",
        "clock XBay", // refused: no card that can be the clock
        "volume \"Monitor Out\" +3", // out of range: a usage error before anything is sent
        "mute Nowhere on",
        "list",
        "list --json",
        "get REG_CLOCK",
        "get OUT_VOLUME 3",
        "get 0x100 4 --raw --json",
        "get REG_OUT_VOLUME+99", // no such value of the name
        "get REG_CLOKC",         // no such name: a guess
        "get 2000 3",
        "set REG_OUT_VOLUME+4 -6",
        "set 256 0b101 --json",
        "set REG_MODEL 3",          // the converter's own register
        "set REG_OUT_VOLUME+4 loud", // not a level
        "set REG_OUT_VOLUME 1",     // a name of several values
        "set 8200 1",               // beyond the registers
        "dump",
        "dump --raw",
        "meters",
        "meters \"Line In\" \"Monitor Out\" --json",
        "meters Nowhere",
        "scene save " + sceneArgument + " --dry-run", // a usage error
        "scene save " + sceneArgument,
        "volume \"Monitor Out\" -30",
        "mute \"Line Out L\" on",
        "scene load " + sceneArgument + " --dry-run",
        "scene load " + sceneArgument + " --json",
        "scene load " + sceneArgument, // nothing left to change
        "scene load " + sceneArgument + ".missing",
        // Part of a scene, with and without the ramp.
        "volume \"Monitor Out\" -40",
        "mute \"Line Out L\" on",
        "mix \"Monitor Out\" \"Line In\" -20",
        "scene load " + sceneArgument + " --only mixer --no-ramp",
        "scene load " + sceneArgument + " --only outputs --no-ramp --dry-run",
        "scene load " + sceneArgument + " --only outputs,clock --no-ramp --json",
        "volume \"Monitor Out\" -40",
        "scene load " + sceneArgument + " --only outputs --ramp",
        "scene load " + sceneArgument + " --only speakers", // a usage error
        // The quick slots: the running program keeps them, tavoctl on its links the settings file.
        "scene slot 2 store",
        "volume \"Monitor Out\" -40",
        "mute \"Monitor Out L\" on",
        "scene slot 2 --no-ramp --only mixer", // nothing in the mixer to change
        "scene slot 2 --no-ramp --only outputs --dry-run",
        "scene slot 2 --json",
        "scene slot 3", // empty
        "scene slot 2 store --no-ramp", // a usage error
    };
    std::map<juce::String, Result> throughService;
    for (const auto& commandLine : cases)
    {
        SCOPED_TRACE (commandLine);
        writesOf (*simulated);
        ownConverter.getWireRecord().clear();
        const bool saving = commandLine.startsWith ("scene save");
        if (saving)
            scene.deleteFile();
        auto viaService = run (commandLine);
        const auto serviceWrites = writesOf (*simulated);
        EXPECT_EQ (simlinks::heard (ownConverter).size(), 0) << "the links are the running program's";
        juce::MemoryBlock serviceScene, directScene;
        if (saving)
            scene.loadFileAsData (serviceScene);

        auto direct = run ("--direct " + commandLine);
        EXPECT_EQ (writesOf (*simulated).size(), 0) << "--direct passes the service by";
        const auto directWrites = writesOf (ownConverter);
        if (saving)
            scene.loadFileAsData (directScene);
        if (commandLine.startsWith ("scene load") || commandLine.startsWith ("scene slot"))
        {
            viaService.out = withoutBackupNames (viaService.out);
            direct.out = withoutBackupNames (direct.out);
        }
        if (commandLine.startsWith ("dump"))
        {
            // The meters and the analyser's bands are what the converter streams at the moment.
            viaService.out = withoutStreamedRegisters (viaService.out);
            direct.out = withoutStreamedRegisters (direct.out);
        }

        EXPECT_EQ (viaService.code, direct.code);
        EXPECT_EQ (viaService.out, direct.out);
        EXPECT_EQ (viaService.err, direct.err);
        EXPECT_EQ (serviceWrites, directWrites);
        EXPECT_TRUE (serviceScene == directScene) << "the scene files differ";
        throughService[commandLine] = viaService;
    }

    // The cases above did what they are there for.
    EXPECT_TRUE (juce::String (throughService["meters"].out).contains ("CLIP"));
    EXPECT_TRUE (juce::String (throughService["scene load " + sceneArgument + " --dry-run"].out).contains ("would change"));
    EXPECT_EQ (throughService["set REG_MODEL 3"].code, tavo::cli::exitRefused);
    EXPECT_EQ (throughService["scene save " + sceneArgument].code, 0);
    // Only the mixer: the outputs changed before it stay as they are.
    EXPECT_TRUE (juce::String (throughService["scene load " + sceneArgument + " --only mixer --no-ramp"].out).startsWith ("converter 0: 4 values changed\n  mixer: Line In L -> Monitor Out L -20.0 dB -> -51.0 dB"));
    EXPECT_TRUE (juce::String (throughService["scene slot 2 --json"].out).contains ("\"ramped\""));
    EXPECT_EQ (throughService["scene slot 3"].code, tavo::cli::exitUsage);
    EXPECT_TRUE (juce::String (throughService["scene load " + sceneArgument + " --only outputs --ramp"].out).contains ("ramp: Monitor Out level -40.0 dB -> -12.0 dB in 15 steps"));
}

TEST_F (TavoctlServiceTest, TheVolumeSetThroughTheServiceIsTheConvertersValue)
{
    start();
    const auto r = run ("volume \"Monitor Out\" -12");
    EXPECT_EQ (r.code, 0) << r.err;
    EXPECT_EQ (r.out, "Monitor Out L: -12.0 dB (analog)\nMonitor Out R: -12.0 dB (analog)\n");
    const auto writes = writesOf (*simulated);
    EXPECT_EQ (writes.size(), 1) << writes.joinIntoString (", ");
    EXPECT_EQ (tavo::values::read (*tavo::values::analogLevelValue (4), device()).number, -120);
    EXPECT_EQ (run ("--service volume \"Monitor Out\"").out, r.out);
}

TEST_F (TavoctlServiceTest, ARegisterSetTheConverterRefusesIsAnsweredWithTheReason)
{
    start();
    // A card in the expansion bay holds the clock: the converter keeps its clock register.
    const auto clockByte = simulated->getRegister (tavo::sim::reg::clock);
    const auto other = juce::String ((clockByte ^ 0x01) & 0xFF);
    for (auto* converter : { simulated.get(), &ownConverter })
        converter->setRegister (tavo::sim::reg::xbayStatus, 1);

    const auto viaService = run ("set REG_CLOCK " + other + " --raw");
    EXPECT_EQ (viaService.code, tavo::cli::exitRefused);
    EXPECT_EQ (viaService.err, "tavoctl: the converter did not take register 3 = " + other.toStdString() + " (it reads " + std::to_string (clockByte) + ")\n");
    EXPECT_EQ (simulated->getRegister (tavo::sim::reg::clock), clockByte);
    const auto direct = run ("--direct set REG_CLOCK " + other + " --raw");
    EXPECT_EQ (direct.code, viaService.code);
    EXPECT_EQ (direct.err, viaService.err);

    // A program of its own gets the refusal as an error of the protocol, with the same reason.
    auto client = connect();
    const auto answer = call (*client, "setRegister", params ({ { "register", "REG_CLOCK" }, { "value", other }, { "raw", true } }));
    EXPECT_EQ ((int) answer["error"]["code"], -32004);
    EXPECT_EQ (answer["error"]["message"].toString() + "\n", juce::String (viaService.err).fromFirstOccurrenceOf ("tavoctl: ", false, false));
    const auto own = call (*client, "setRegister", params ({ { "register", "REG_MODEL" }, { "value", 3 } }));
    EXPECT_EQ ((int) own["error"]["code"], -32004);
    EXPECT_EQ (own["error"]["message"].toString(), "REG_MODEL is the converter's own register and cannot be written");
}

TEST_F (TavoctlServiceTest, ASceneDryRunThroughTheServiceWritesNothingAndTellsNoSubscriber)
{
    start();
    const juce::TemporaryFile scene (".trs");
    ASSERT_EQ (run ("scene save " + scene.getFile().getFullPathName()).code, 0);
    ASSERT_EQ (run ("volume \"Monitor Out\" -30").code, 0);
    auto subscriber = connect();
    ASSERT_TRUE (call (*subscriber, "subscribe").hasProperty ("result"));
    writesOf (*simulated);

    const auto r = run ("scene load " + scene.getFile().getFullPathName() + " --dry-run");
    EXPECT_EQ (r.code, 0) << r.err;
    EXPECT_TRUE (juce::String (r.out).startsWith ("converter 0: 1 value would change\n  outputs: Monitor Out level")) << r.out;
    EXPECT_EQ (writesOf (*simulated).size(), 0);
    EXPECT_EQ (tavo::values::read (*tavo::values::analogLevelValue (4), device()).number, -300);
    tick (5);
    subscriber->receive();
    EXPECT_EQ (subscriber->notifications ("changed").size(), 0);

    // The load itself writes, and the subscriber hears it.
    const auto loaded = run ("scene load " + scene.getFile().getFullPathName());
    EXPECT_EQ (loaded.code, 0) << loaded.err;
    EXPECT_GT (writesOf (*simulated).size(), 0); // the whole scene, as the application writes it
    EXPECT_NE (tavo::values::read (*tavo::values::analogLevelValue (4), device()).number, -300);
    tick (5);
    subscriber->receive();
    EXPECT_GT (subscriber->notifications ("changed").size(), 0);
}

TEST_F (TavoctlServiceTest, ServiceForcedWithNoneRunningFailsAndAutomaticUsesTheLinks)
{
    // No service: nothing serves the socket.
    const auto forced = run ("--service volume \"Monitor Out\" -12");
    EXPECT_EQ (forced.code, tavo::cli::exitNoDevice);
    EXPECT_TRUE (juce::String (forced.err).startsWith ("tavoctl: --service: no Tavo Remote runs")) << forced.err;
    EXPECT_EQ (writesOf (ownConverter).size(), 0);

    const auto automatic = run ("volume \"Monitor Out\" -12");
    EXPECT_EQ (automatic.code, 0) << automatic.err;
    EXPECT_EQ (writesOf (ownConverter).size(), 1);

    EXPECT_EQ (run ("--service --direct list").code, tavo::cli::exitUsage);
}

TEST_F (TavoctlServiceTest, ASocketLeftBehindCountsAsNoService)
{
    // A program that ended without removing its socket: a socket file nobody listens on.
    start();
    const auto path = service->socketPath();
    service.reset();
    path.getParentDirectory().createDirectory();
    ::chmod (path.getParentDirectory().getFullPathName().toRawUTF8(), 0700);
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, path.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd);
    }
    ASSERT_TRUE (path.exists());
    const auto r = run ("mute \"Monitor Out L\" on");
    EXPECT_EQ (r.code, 0) << r.err;
    EXPECT_EQ (writesOf (ownConverter).size(), 1);
    EXPECT_EQ (run ("--service list").code, tavo::cli::exitNoDevice);
}
} // namespace

TEST_F (TavoctlServiceTest, HistoryListsTheRunningProgramsStepsAsTextAndJsonAndWithoutOneSaysThereIsNone)
{
    const auto none = run ("history");
    EXPECT_EQ (none.code, tavo::cli::exitNoDevice);
    EXPECT_TRUE (juce::String (none.err).startsWith ("tavoctl: no Tavo Remote is running")) << none.err;
    EXPECT_EQ (simlinks::heard (ownConverter).size(), 0) << "the links are not opened: the history lives in the program";

    start();
    EXPECT_EQ (run ("history").out, "No changes yet.\n");
    ASSERT_EQ (run ("volume \"Monitor Out\" -12").code, 0);
    ASSERT_EQ (run ("mute \"Monitor Out L\" on").code, 0);

    const auto text = run ("history");
    EXPECT_EQ (text.code, 0) << text.err;
    const auto lines = juce::StringArray::fromLines (juce::String (text.out).trimEnd());
    ASSERT_EQ (lines.size(), 2) << text.out;
    EXPECT_TRUE (lines[0].matchesWildcard ("??:??:??  Monitor Out L mute  (tavoctl or another client)  Monitor Out L mute off * on", false)) << lines[0];
    EXPECT_TRUE (lines[1].contains ("  Monitor Out level  (tavoctl or another client)  Monitor Out level ")) << lines[1];
    EXPECT_TRUE (lines[1].endsWith ("-12.0 dB")) << lines[1];

    const auto json = run ("history --json");
    EXPECT_EQ (json.code, 0);
    const auto parsed = juce::JSON::parse (juce::String (json.out));
    ASSERT_EQ (parsed["steps"].size(), 2) << json.out;
    EXPECT_EQ (parsed["steps"][0]["origin"].toString(), "client");
    EXPECT_EQ (parsed["steps"][0]["name"].toString(), "Monitor Out L mute");
    EXPECT_EQ (writesOf (ownConverter).size(), 0);
}
