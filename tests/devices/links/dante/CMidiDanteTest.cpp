/*
 * Exercises CMidiDante's discovery and its UDP traffic without a real network. A fake DNS-SD
 * library announces the services a test sets up, and simulated devices answer on loopback
 * addresses. The link turns the services into a list of connections sorted by name; Start, Write,
 * Read and Stop then work on an index into that list. Requests go to port 5645 of the device,
 * answers come back to port 5646 of the host, and the sender's address decides which connection
 * gets them. Services and exclusions must be in place before the first GetNumberOfConnections,
 * because the list does not change afterwards.
 */
#include "devices/links/dante/CMidiDante.h"
#include "devices/links/dante/DnsSdLibrary.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterMap.h"
#include "simulator/DanteRole.h"
#include "simulator/SimulatedDevice.h"

#include "SimulatedDanteDevice.h"
#include "platform/MillisecondClock.h"
#include "platform/Notifier.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace
{
/** The fake DNS-SD library, opened by the test too so that its service list can be set up
    before the link loads the very same library. */
struct FakeDnsSd
{
    // The process holds one copy of a loaded library, so this object and the link share its state.
    // That is why reset runs at once: it clears the services and switches an earlier test may have
    // left.
    FakeDnsSd()
        : library (FAKE_DNSSD_LIBRARY)
    {
        reset = (void (*)())library.getFunction ("fake_dnssd_reset");
        addService = (void (*) (const char*, const char*, const char*, const char*))library.getFunction ("fake_dnssd_add_service");
        setInterfaces = (void (*) (int))library.getFunction ("fake_dnssd_set_interfaces");
        setQueryUnsupported = (void (*) (int))library.getFunction ("fake_dnssd_set_query_unsupported");
        liveRefs = (int (*)())library.getFunction ("fake_dnssd_live_refs");
        addServicesFrom = (void (*) (const char*))library.getFunction ("fake_dnssd_add_services_from");
        setNoDaemon = (void (*) (int))library.getFunction ("fake_dnssd_set_no_daemon");
        reset();
    }

    // The function pointers below are valid only while this library stays open, so they must not
    // outlive the object.
    juce::DynamicLibrary library;
    void (*reset)() = nullptr;
    void (*addService) (const char* name, const char* manufacturer, const char* host, const char* address) = nullptr;
    void (*setInterfaces) (int) = nullptr;
    void (*setQueryUnsupported) (int) = nullptr;
    int (*liveRefs)() = nullptr;
    void (*addServicesFrom) (const char*) = nullptr;
    void (*setNoDaemon) (int) = nullptr;
};

// The result is in network byte order, ready for s_addr and for comparison with GetDeviceAddress.
// Text that is not an address leaves 0, the same value a device without an address has.
uint32_t ipv4 (const char* text)
{
    uint32_t address = 0;
    ::inet_pton (AF_INET, text, &address);
    return address;
}

/** Reads the connection until something arrives; bounded by real time, as the answer travels
    over real sockets. */
std::vector<uint8_t> readAnswer (CMidiDante& link, uint16_t index, int timeoutMs = 2000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    uint8_t buffer[4096];
    int n = 0;
    // A Read that succeeds with 0 bytes means nothing has come yet, so the loop asks again. It
    // ends on the first data, on a failed Read or at the deadline; running out of time gives an
    // empty vector, which the 50 ms calls use to show that a connection got nothing.
    while (std::chrono::steady_clock::now() < deadline)
        if (!link.Read (index, buffer, (int)sizeof (buffer), n) || n > 0)
            break;
    return {buffer, buffer + n};
}

const std::vector<uint8_t> request{0xF0, 0x00, 0x01, 0x54, 0x68, 0x04, 0x3C, 0xF7};

// The order of the members matters: each scoped object refers to the one declared before it and,
// as destruction runs backwards, is gone before that one is.
class DanteLink : public ::testing::Test
{
protected:
    // Each discovery reading of the clock moves it 5 ms, so the one-second waits pass in a few
    // hundred short steps.
    tavo::ManualClock clock{1000, 5};
    tavo::ScopedMillisecondClock scopedClock{clock};
    tavo::RecordingNotifier notifier;
    tavo::ScopedNotifier scopedNotifier{notifier};
    // Makes the link load the fake library in place of the system's.
    tavo::ScopedDnsSdLibraryNames libraryNames{juce::StringArray (FAKE_DNSSD_LIBRARY)};
    LogCapture log;
    FakeDnsSd dnssd;
};
} // namespace

TEST_F (DanteLink, FindsTheMakersDevicesSortedByNameAndServesEachAtItsAddress)
{
    dnssd.setInterfaces (2); // each device is seen twice, yet is one connection
    dnssd.addService ("B", "Vark", "b.local.", "127.0.0.3");
    dnssd.addService ("A", "Vark", "a.local.", "127.0.0.2");
    dnssd.addService ("Other", "Acme", "o.local.", "127.0.0.4");
    dnssd.addService ("Unlabelled", nullptr, "u.local.", "127.0.0.5");
    SimulatedDanteDevice deviceA ("127.0.0.2", 5645), deviceB ("127.0.0.3", 5645);
    ASSERT_TRUE (deviceA.isBound() && deviceB.isBound());

    CMidiDante link;
    ASSERT_EQ (link.GetNumberOfConnections(), 2);
    EXPECT_STREQ (link.GetDeviceName (0), "A");
    EXPECT_STREQ (link.GetDeviceName (1), "B");
    EXPECT_EQ (link.GetDeviceAddress (0), ipv4 ("127.0.0.2"));
    EXPECT_EQ (link.GetDeviceAddress (1), ipv4 ("127.0.0.3"));
    EXPECT_EQ (link.GetNumberOfBrowsedNames(), 2) << "other makers' devices are not reported";
    EXPECT_EQ (dnssd.liveRefs(), 0) << "every DNS-SD reference is released after discovery";
    EXPECT_EQ (link.GetInterfaceType(), 3);

    char name[16]{};
    EXPECT_TRUE (link.GetConnectionName (1, name, (int)sizeof (name)));
    EXPECT_STREQ (name, "Dante");

    dnssd.reset();
    EXPECT_EQ (link.GetNumberOfConnections(), 2) << "the list is fixed for the link's lifetime";

    EXPECT_FALSE (link.IsOpen (0));
    EXPECT_TRUE (link.Stop (0)) << "stopping a connection never started";
    ASSERT_TRUE (link.Start (0));
    ASSERT_TRUE (link.Start (1));
    // 2 is the first index past this list, 16 the first past a list of sixteen, and 0xFFFF the
    // largest the type holds. A single call that succeeds makes the whole expression true and
    // fails the check.
    for (uint16_t beyond : {2, 16, 0xFFFF})
    {
        int n = 0;
        uint8_t buffer[8];
        EXPECT_FALSE (link.Start (beyond) || link.IsOpen (beyond) || link.Write (beyond, request.data(), 8) || link.Read (beyond, buffer, 8, n))
            << "index " << beyond;
    }

    ASSERT_TRUE (link.Write (0, request.data(), (int)request.size()));
    EXPECT_EQ (readAnswer (link, 0), deviceA.answerBytes());
    EXPECT_EQ (deviceA.received(), std::vector<std::vector<uint8_t>>{request});

    ASSERT_TRUE (link.Write (1, request.data(), (int)request.size()));
    EXPECT_EQ (readAnswer (link, 1), deviceB.answerBytes());
    EXPECT_TRUE (readAnswer (link, 0, 50).empty()) << "B's answer went to A";

    EXPECT_TRUE (link.Stop (1));
    int n = 0;
    uint8_t buffer[8];
    EXPECT_FALSE (link.Read (1, buffer, 8, n)) << "a stopped connection has no queue";
}

TEST_F (DanteLink, OpensSimulatedTavosFoundOnTheNetwork)
{
    dnssd.addService ("Tavo B", "Vark", "tavo-b.local.", "127.0.0.3");
    dnssd.addService ("Tavo A", "Vark", "tavo-a.local.", "127.0.0.2");
    tavo::sim::SimulatedDevice unitA, unitB;
    tavo::sim::DanteRole roleA (unitA, {"127.0.0.2", 5645, 5646}), roleB (unitB, {"127.0.0.3", 5645, 5646});
    ASSERT_TRUE (roleA.start() && roleB.start());
    unitA.setRegister (REG_SERIAL_2, 0x17); // tells A from B
    unitB.setRegister (REG_SERIAL_2, 0x42);

    CMidiDante link;
    // Asking for the count runs the discovery while the manual clock still shortens its waits.
    ASSERT_EQ (link.GetNumberOfConnections(), 2);

    // The register exchange runs over real sockets and threads: from here on time is real.
    tavo::setMillisecondClock (nullptr);
    CMidiDevice a, b;
    ASSERT_TRUE (a.Open (&link, 0));
    ASSERT_TRUE (b.Open (&link, 1));
    EXPECT_EQ (a.GetModel(), tavo::modelTavo);
    EXPECT_EQ (a.GetRegister (REG_SERIAL_2), 0x17);
    EXPECT_EQ (b.GetRegister (REG_SERIAL_2), 0x42);
    EXPECT_EQ (roleA.getHostAddress(), "127.0.0.1");
}

// Fifteen "Elsewhere" names and "B" fill the sixteen places, so "C" is not excluded and remains a
// connection. All three services share one address, which shows that connections are told apart by
// name and not by address.
TEST_F (DanteLink, ExcludedNamesAreBrowsedButYieldNoConnectionAndTheListHoldsSixteen)
{
    for (auto* n : {"C", "B", "A"})
        dnssd.addService (n, "Vark", (juce::String (n) + ".local.").toRawUTF8(), "127.0.0.2");

    CMidiDante link;
    for (int i = 0; i < 15; ++i)
        link.ExcludeDeviceName (("Elsewhere " + juce::String (i)).toRawUTF8());
    link.ExcludeDeviceName ("B");
    link.ExcludeDeviceName ("C"); // a seventeenth name is ignored

    ASSERT_EQ (link.GetNumberOfConnections(), 2);
    EXPECT_STREQ (link.GetDeviceName (0), "A");
    EXPECT_STREQ (link.GetDeviceName (1), "C");
    ASSERT_EQ (link.GetNumberOfBrowsedNames(), 3);
    EXPECT_STREQ (link.GetBrowsedName (1), "B");
}

TEST_F (DanteLink, DatagramFromAnAddressOfNoConnectionIsDropped)
{
    dnssd.addService ("A", "Vark", "a.local.", "127.0.0.2");
    dnssd.addService ("B", "Vark", "b.local.", "127.0.0.3");
    SimulatedDanteDevice deviceA ("127.0.0.2", 5645);

    CMidiDante link;
    ASSERT_EQ (link.GetNumberOfConnections(), 2);
    ASSERT_TRUE (link.Start (0) && link.Start (1));

    // A stranger on 127.0.0.4 writes to the host port first; A's answer follows it.
    const int stranger = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons (5646);
    host.sin_addr.s_addr = ipv4 ("127.0.0.1");
    sockaddr_in from = host;
    // Port 0 lets the system choose a free port; only the source address matters here.
    from.sin_port = 0;
    from.sin_addr.s_addr = ipv4 ("127.0.0.4");
    ASSERT_EQ (::bind (stranger, reinterpret_cast<sockaddr*> (&from), sizeof (from)), 0);
    // The frame starts with 0xF0 and ends with 0xF7 like a real message, so the sender's address
    // is what must get it dropped. It is sent before A is asked, so if it were let through, it
    // would be read first.
    const uint8_t forged[] = {0xF0, 0x00, 0x01, 0x54, 0x70, 0x6C, 0x00, 0x00, 0x00, 0xF7};
    ASSERT_EQ (::sendto (stranger, forged, sizeof (forged), 0, reinterpret_cast<sockaddr*> (&host), sizeof (host)), (ssize_t)sizeof (forged));
    ::close (stranger);

    ASSERT_TRUE (link.Write (0, request.data(), (int)request.size()));
    EXPECT_EQ (readAnswer (link, 0), deviceA.answerBytes()) << "only A's own answer reaches A";
    EXPECT_TRUE (readAnswer (link, 1, 50).empty());
}

TEST_F (DanteLink, SimulatorUnitsListedAsTextAreFoundAndMalformedEntriesSkipped)
{
    // The form ./run gives the simulator's DNS-SD library for simulated Dante units.
    dnssd.addServicesFrom ("Tavo-B=127.0.0.3,noaddress,=127.0.0.9,empty=,Tavo-A=127.0.0.2");

    CMidiDante link;
    ASSERT_EQ (link.GetNumberOfConnections(), 2);
    EXPECT_STREQ (link.GetDeviceName (0), "Tavo-A");
    EXPECT_EQ (link.GetDeviceAddress (0), ipv4 ("127.0.0.2"));
    EXPECT_STREQ (link.GetDeviceName (1), "Tavo-B");
    EXPECT_EQ (link.GetDeviceAddress (1), ipv4 ("127.0.0.3"));
}

TEST_F (DanteLink, AlternatePortSendsTo5647)
{
    dnssd.addService ("A", "Vark", "a.local.", "127.0.0.2");
    // Both devices share one address and differ in port alone, so the answer shows where the
    // request went. Going back to false checks that the switch also works in the other direction
    // on an open connection.
    SimulatedDanteDevice usual ("127.0.0.2", 5645), alternate ("127.0.0.2", 5647);

    CMidiDante link;
    ASSERT_EQ (link.GetNumberOfConnections(), 1);
    ASSERT_TRUE (link.Start (0));

    for (bool useAlternate : {true, false})
    {
        EXPECT_TRUE (link.SetAlternatePort (0, useAlternate));
        ASSERT_TRUE (link.Write (0, request.data(), (int)request.size()));
        EXPECT_EQ (readAnswer (link, 0), (useAlternate ? alternate : usual).answerBytes()) << "alternate " << useAlternate;
    }
}

// A device without an address keeps its place in the list with address 0, so the indices of the
// others hold, but it cannot be started. The reference of its unfinished lookup must be released
// as well.
TEST_F (DanteLink, DeviceWhoseAddressNeverResolvesCannotBeOpened)
{
    dnssd.addService ("Good", "Vark", "good.local.", "127.0.0.2");
    dnssd.addService ("Lost", "Vark", "lost.local.", nullptr);

    CMidiDante link;
    ASSERT_EQ (link.GetNumberOfConnections(), 2);
    EXPECT_STREQ (link.GetDeviceName (1), "Lost");
    EXPECT_EQ (link.GetDeviceAddress (1), 0u);
    EXPECT_EQ (dnssd.liveRefs(), 0);

    EXPECT_FALSE (link.Start (1));
    EXPECT_FALSE (link.IsOpen (1));
    EXPECT_FALSE (link.Write (1, request.data(), (int)request.size())) << "nothing may go to address 0";
    EXPECT_TRUE (link.Start (0)) << "the other device is unaffected";
}

TEST_F (DanteLink, AddressComesFromTheSystemResolverWhenTheLibraryCannotQueryRecords)
{
    dnssd.setQueryUnsupported (1);
    dnssd.addService ("A", "Vark", "127.0.0.3", "127.0.0.3"); // a numeric host name: no name lookup leaves the machine

    CMidiDante link;
    ASSERT_EQ (link.GetNumberOfConnections(), 1);
    EXPECT_EQ (link.GetDeviceAddress (0), ipv4 ("127.0.0.3"));
}

// A library that is absent is an ordinary case and stays silent, unlike one that loads but lacks a
// function, which raises a box.
TEST_F (DanteLink, NoDnsSdLibraryGivesNoConnectionsWithoutABox)
{
    tavo::ScopedDnsSdLibraryNames missing (juce::StringArray ("/nonexistent/libdns_sd.so.1"));
    CMidiDante link;
    EXPECT_EQ (link.GetNumberOfConnections(), 0);
    EXPECT_TRUE (notifier.taken().empty());
}

TEST_F (DanteLink, AFailureThatLastsIsLoggedWhenItStartsAndEndsAndTheTerminalStaysQuiet)
{
    dnssd.setNoDaemon (1);
    testing::internal::CaptureStderr();
    // Each round uses a new link, so the knowledge that the failure was already logged has to
    // outlive a single link.
    for (int scan = 0; scan < 3; ++scan)
    {
        CMidiDante link;
        EXPECT_EQ (link.GetNumberOfConnections(), 0);
    }
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "") << "the compatibility layer's warning is switched off";
    // Equal first and last positions mean the text occurs at most once. Both would be -1 if it
    // were absent, so the next check is needed to show that it is there.
    EXPECT_EQ (log.text().indexOf ("Error db_browse_start_config -65537"), log.text().lastIndexOf ("Error db_browse_start_config -65537"));
    EXPECT_TRUE (log.contains ("Error db_browse_start_config -65537"));

    dnssd.setNoDaemon (0);
    CMidiDante link;
    // No service was added, so the count stays 0 even with the daemon back; only the log shows the
    // recovery.
    EXPECT_EQ (link.GetNumberOfConnections(), 0);
    EXPECT_TRUE (log.contains ("No longer: Error db_browse_start_config -65537"));
}

TEST_F (DanteLink, LibraryLackingAFunctionRaisesTheBoxAndGivesNoConnections)
{
    dnssd.addService ("A", "Vark", "a.local.", "127.0.0.2");
    tavo::ScopedDnsSdLibraryNames incomplete (juce::StringArray (FAKE_DNSSD_INCOMPLETE_LIBRARY));
    CMidiDante link;
    EXPECT_EQ (link.GetNumberOfConnections(), 0);
    // One box, for the first missing function, and the check on the size guards the indexing
    // below.
    ASSERT_EQ (notifier.taken().size(), 1u);
    EXPECT_EQ (notifier.taken()[0].title, "TXTRecordGetValuePtr");
    EXPECT_EQ (notifier.taken()[0].text, "GetProcAddress failed");
}

TEST_F (DanteLink, ListenPortInUseLogsTheBindFailureAndGivesNoConnections)
{
    dnssd.addService ("A", "Vark", "a.local.", "127.0.0.2");
    // This socket has to stay open until the link has been asked for its count, as it is what
    // keeps port 5646 taken.
    const int holder = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in port{};
    port.sin_family = AF_INET;
    port.sin_port = htons (5646);
    port.sin_addr.s_addr = ipv4 ("127.0.0.1");
    ASSERT_EQ (::bind (holder, reinterpret_cast<sockaddr*> (&port), sizeof (port)), 0);

    CMidiDante link;
    EXPECT_EQ (link.GetNumberOfConnections(), 0);
    EXPECT_TRUE (log.contains ("bind failed "));
    ::close (holder);
}
