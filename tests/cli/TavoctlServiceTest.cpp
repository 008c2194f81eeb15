// tavoctl beside a running Tavo Remote: its value commands go through the control service, the
// register and scene commands say they need the links, --service and --direct choose the way.
#include "service/ServiceFixture.h"

#include "cli/Commands.h"
#include "support/HeardOnTheWire.h"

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

    tavo::sim::SimulatedDevice ownConverter;
    simlinks::SimulatedLinkFactory ownLinks;
    juce::TemporaryFile settingsFile { ".xml" };
};

TEST_F (TavoctlServiceTest, ValueCommandsThroughTheServicePrintAndWriteAsTheLinksDo)
{
    start();
    // Each runs through the service, then with --direct against the converter alike on the links.
    const char* const cases[] = {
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
    };
    for (const auto* commandLine : cases)
    {
        SCOPED_TRACE (commandLine);
        writesOf (*simulated);
        writesOf (ownConverter);
        const auto viaService = run (commandLine);
        const auto serviceWrites = writesOf (*simulated);
        EXPECT_EQ (writesOf (ownConverter).size(), 0) << "the links are the running program's";

        const auto direct = run (juce::String ("--direct ") + commandLine);
        EXPECT_EQ (writesOf (*simulated).size(), 0) << "--direct passes the service by";
        const auto directWrites = writesOf (ownConverter);

        EXPECT_EQ (viaService.code, direct.code);
        EXPECT_EQ (viaService.out, direct.out);
        EXPECT_EQ (viaService.err, direct.err);
        EXPECT_EQ (serviceWrites, directWrites);
    }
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

TEST_F (TavoctlServiceTest, CommandsThatNeedTheLinksSaySoWhileTheServiceRuns)
{
    start();
    for (const auto* commandLine : { "get REG_CLOCK", "set REG_CLOCK 0", "dump", "meters", "scene save x.trs" })
    {
        SCOPED_TRACE (commandLine);
        const auto r = run (commandLine);
        EXPECT_EQ (r.code, tavo::cli::exitNeedsLinks);
        EXPECT_TRUE (juce::String (r.err).contains ("--direct")) << r.err;
        EXPECT_TRUE (juce::String (r.err).contains ("close it")) << r.err;
        EXPECT_EQ (writesOf (*simulated).size(), 0);
        EXPECT_EQ (simlinks::heard (ownConverter).size(), 0) << "the links are not opened";
    }
    EXPECT_EQ (run ("--direct get REG_CLOCK").code, 0);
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
