/*
 * Tests CMidiTCPIP over loopback: the host sends UDP beacons and a TestRedirector answers by
 * connecting back over TCP. Constructing a link already makes the first connection attempt, so
 * redirector settings have to be made before it. The link's time comes from a manual clock, while
 * the redirector thread and waitUntil run on real time, which is why tests wait for the redirector
 * before relying on its state. Later tests freeze the clock to hit the silence limits exactly.
 */
#include "devices/links/tcpip/BeaconNetwork.h"
#include "devices/links/tcpip/CMidiTCPIP.h"
#include "devices/protocol/CSysExRegisters.h"
#include "platform/MillisecondClock.h"

#include "TestRedirector.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using tavo::test::TestRedirector;
using tavo::test::waitUntil;

namespace
{
const std::vector<uint8_t> message { 0xF0, 0x00, 0x20, 0x0D, 0x01, 0x02, 0x03, 0xF7 };

/** The register engine alone, on a connection of a link. */
class Engine : public CSysExRegisters
{
public:
    explicit Engine (CMidiInterface& tcpLink)
    {
        AttachLink (&tcpLink, 0);
        // Starts the silence count at the present time, so the engine does not begin life already
        // timed out.
        SetLastReceiveTime (tavo::millisecondCounter());
    }
    // Poll reports success unconditionally, so a false from Service cannot come from here.
    bool Poll (bool) override { return true; }
};

/** Each attempt reads the clock once per pass and waits at most 1 ms per pass, so a clock that
    steps 1 ms per reading never runs ahead of real time: a real peer always gets its 500 ms. */
class TcpipLink : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (redirector.isListening()); }

    // 1000 is the start value given to the clock member below; the two must change together.
    juce::uint32 elapsed() const { return clock.peek() - 1000; }

    /** Polls Read (bounded) until something arrives. */
    std::vector<uint8_t> readSomething (CMidiTCPIP& link)
    {
        // Returns what the first non-empty Read delivered, cut to its length. If nothing comes
        // within a second of real time the result is empty, and the caller's comparison fails.
        std::vector<uint8_t> got (256);
        int n = 0;
        waitUntil ([&] { return link.Read (0, got.data(), (int) got.size(), n) && n > 0; }, 1000);
        got.resize ((size_t) n);
        return got;
    }

    // Declaration order matters: each scoped installer follows the object it installs, so it is
    // destroyed first and the clock or network is never left installed after its end.
    tavo::ManualClock clock { 1000, 1 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    tavo::LoopbackBeaconNetwork network;
    tavo::ScopedBeaconNetwork scopedNetwork { network };
    TestRedirector redirector;
};

TEST_F (TcpipLink, APeerConnecting100msAfterTheFirstBeaconIsAccepted)
{
    redirector.setConnectDelay (100);
    CMidiTCPIP link;

    EXPECT_EQ (link.GetNumberOfConnections(), 1);
    EXPECT_TRUE (link.IsOpen (0));
    EXPECT_TRUE (link.IsOpen (9)) << "a single connection: the index is ignored";
    EXPECT_EQ (link.GetInterfaceType(), 4);
    EXPECT_EQ (redirector.lastBeaconPayload(), "krav");
    // The host can accept the connection before the redirector's thread has counted it, so the
    // count is waited for.
    EXPECT_TRUE (redirector.waitForConnections (1, 1000));

    char name[16] = {};
    ASSERT_TRUE (link.GetConnectionName (0, name, (int) sizeof (name)));
    EXPECT_STREQ (name, "TCP/IP");

    // The first attempt searches the subnet; no host name is looked up yet.
    EXPECT_EQ (network.broadcastMasks().size(), 1);
    EXPECT_TRUE (network.lookups().isEmpty());
}

TEST_F (TcpipLink, AnUnansweredAttemptBeaconsEvery64msFor500msAndSwitchesTheMask)
{
    redirector.setAnswering (false);
    CMidiTCPIP link;

    EXPECT_EQ (link.GetNumberOfConnections(), 0);
    EXPECT_FALSE (link.IsOpen (0));
    // The lower bound shows that the attempt used its full time; the upper one allows a few extra
    // clock readings, each of which adds 1 ms.
    EXPECT_GE (elapsed(), CMidiTCPIP::attemptMs);
    EXPECT_LE (elapsed(), CMidiTCPIP::attemptMs + 3);
    // Beacons are counted on the redirector's thread, which may lag behind the link. With 65 ms
    // between them the eighth goes out at 455 ms; a ninth would be due at 520, past the 500 ms
    // limit.
    EXPECT_TRUE (waitUntil ([&] { return redirector.beaconCount() >= 8; }, 1000));
    EXPECT_EQ (redirector.beaconCount(), 8) << "at 0, 65, 130 ... 455 ms";

    // Read while disconnected makes a new attempt and fails when nobody connects.
    uint8_t buffer[16];
    // Set to -1 so that the zero below proves Read wrote it even though it failed.
    int n = -1;
    EXPECT_FALSE (link.Read (0, buffer, (int) sizeof (buffer), n));
    EXPECT_EQ (n, 0);
    EXPECT_TRUE (waitUntil ([&] { return redirector.beaconCount() >= 16; }, 1000));
    EXPECT_EQ (link.GetNumberOfConnections(), 0);

    char name[16] = {};
    EXPECT_FALSE (link.GetConnectionName (0, name, (int) sizeof (name)));
    EXPECT_FALSE (link.Write (0, message.data(), (int) message.size()));

    // Each timeout switches the process-wide mask for the next search.
    const auto masks = network.broadcastMasks();
    // Two searches only, from the constructor and from Read: GetConnectionName and Write on a
    // closed link start none.
    ASSERT_EQ (masks.size(), 2);
    // The first mask depends on what earlier attempts in this process left behind, so only the
    // difference is checked, not the order.
    EXPECT_NE (masks[0], masks[1]);
    for (auto& m : masks)
        EXPECT_TRUE (m == "255.255.255.0" || m == "255.255.0.0") << m;
    EXPECT_EQ (CMidiTCPIP::currentSubnetMask(), masks[0]);
}

TEST_F (TcpipLink, ASecondSuccessfulAttemptRaisesTheCountToTwo)
{
    CMidiTCPIP link;
    ASSERT_EQ (link.GetNumberOfConnections(), 1);

    EXPECT_TRUE (link.Stop (0));
    EXPECT_FALSE (link.IsOpen (0));
    // The number counts successful attempts, not open connections, so Stop does not lower it.
    EXPECT_EQ (link.GetNumberOfConnections(), 1);
    EXPECT_TRUE (link.Stop (0)) << "stopping a closed connection";

    EXPECT_TRUE (link.Start (0));
    EXPECT_TRUE (link.IsOpen (0));
    EXPECT_EQ (link.GetNumberOfConnections(), 2);
    EXPECT_TRUE (redirector.waitForConnections (2, 1000));

    EXPECT_TRUE (link.Start (0)) << "already connected: no new attempt";
    EXPECT_EQ (link.GetNumberOfConnections(), 2);
}

TEST_F (TcpipLink, TheBeaconGoesToTheFixedAddressTheHostNameOrTheSubnet)
{
    struct Case
    {
        const char* what;
        const char* fixedAddress;
        const char* tavoResolvesTo; // nullptr: "Tavo" does not resolve
        bool connects;
        juce::StringArray lookups;
        int broadcasts;
    };
    // Lookups and broadcasts cover two attempts, the constructor's and Start's. In the first row
    // the nameless first attempt broadcasts once and the second looks up "Tavo"; in the second row
    // the failed lookup leads to another broadcast. A fixed address is looked up both times and
    // never broadcast.
    const Case cases[] = {
        { "subnet, then the host name", "", "127.0.0.1", true, { "Tavo" }, 1 },
        { "subnet, then the subnet again when the name does not resolve", "", nullptr, true, { "Tavo" }, 2 },
        { "fixed address only, never the name", "127.0.0.1", "127.0.0.1", true, { "127.0.0.1", "127.0.0.1" }, 0 },
        { "fixed host name", "redirector.local", "127.0.0.1", true, { "redirector.local", "redirector.local" }, 0 },
        { "a fixed address that does not resolve fails at once", "no-such-host", nullptr, false, { "no-such-host", "no-such-host" }, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh network for each case starts its records empty; it replaces the fixture's one
        // until the end of the loop body.
        tavo::LoopbackBeaconNetwork net;
        tavo::ScopedBeaconNetwork scoped (net);
        // An empty address stands for a name that does not resolve.
        net.addHost ("Tavo", c.tavoResolvesTo != nullptr ? c.tavoResolvesTo : "");
        net.addHost ("redirector.local", "127.0.0.1");

        // The redirector is shared by all cases, so its count has to be compared with an earlier
        // value.
        const int beaconsBefore = redirector.beaconCount();
        CMidiTCPIP link (c.fixedAddress);
        // Set after the constructor's attempt, so only the Start below can look the name up.
        link.SetDeviceName ("Tavo");
        link.Stop (0);
        EXPECT_EQ (link.Start (0), c.connects);
        EXPECT_EQ (link.GetNumberOfConnections(), c.connects ? 2 : 0);
        EXPECT_EQ (net.lookups(), c.lookups);
        EXPECT_EQ (net.broadcastMasks().size(), c.broadcasts);
        if (! c.connects)
        {
            EXPECT_EQ (redirector.beaconCount(), beaconsBefore);
        }
    }
}

TEST_F (TcpipLink, AFixedAddressAcceptsOnlyThePeerAtThatAddress)
{
    // A stranger on another address connects as soon as the listener is up.
    std::atomic<bool> strangerConnected { false }, strangerDropped { false };
    // Has to run beside the constructor, which blocks during its attempt and is the one that opens
    // the listener. The connect is therefore retried, up to 1000 times with 1 ms between tries.
    std::thread stranger ([&] {
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in local {}, host {};
        local.sin_family = host.sin_family = AF_INET;
        inet_pton (AF_INET, "127.0.0.3", &local.sin_addr);
        inet_pton (AF_INET, "127.0.0.1", &host.sin_addr);
        host.sin_port = htons (5646);
        ::bind (fd, (sockaddr*) &local, sizeof (local));
        for (int i = 0; i < 1000 && ! strangerConnected; ++i)
            if (::connect (fd, (sockaddr*) &host, sizeof (host)) == 0)
                strangerConnected = true;
            else
                juce::Thread::sleep (1);
        pollfd p { fd, POLLIN, 0 };
        char byte;
        // The socket turns readable on a close too; recv then gives 0 or an error, which counts as
        // dropped. Receiving a byte would not.
        if (strangerConnected && ::poll (&p, 1, 2000) > 0 && ::recv (fd, &byte, 1, 0) <= 0)
            strangerDropped = true;
        ::close (fd);
    });

    // Holds the real peer back so that the stranger gets in first.
    redirector.setConnectDelay (50);
    CMidiTCPIP link ("127.0.0.1");
    stranger.join();

    EXPECT_TRUE (strangerConnected);
    EXPECT_TRUE (strangerDropped);
    ASSERT_EQ (link.GetNumberOfConnections(), 1);
    ASSERT_TRUE (redirector.waitForConnections (1, 1000));
    ASSERT_TRUE (redirector.sendToHost (message));
    EXPECT_EQ (readSomething (link), message) << "the connection kept is the redirector's";
}

TEST_F (TcpipLink, WriteReportsAPeerSilentForMoreThan500ms)
{
    CMidiTCPIP link;
    ASSERT_TRUE (link.IsOpen (0));
    ASSERT_TRUE (redirector.waitForConnections (1, 1000));
    clock.setStepPerReading (0); // the clock stepped once after the connection time was taken

    EXPECT_TRUE (link.Write (0, message.data(), (int) message.size())) << "right after connecting";
    // One step from connecting plus 499 makes exactly 500 ms, which still passes; the next 100
    // make 600, which does not.
    clock.advance (499);
    EXPECT_TRUE (link.Write (0, message.data(), (int) message.size())) << "500 ms: still within";
    clock.advance (100);
    EXPECT_FALSE (link.Write (0, message.data(), (int) message.size())) << "600 ms of silence";
    // All three messages arrive, 24 bytes, including the one whose Write returned false: that
    // result reports silence, not unsent data.
    ASSERT_TRUE (redirector.waitForBytes (3 * message.size(), 1000)) << "the bytes went out all the same";
    std::vector<uint8_t> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert (expected.end(), message.begin(), message.end());
    EXPECT_EQ (redirector.received(), expected);

    // Any data received, even a single byte, counts as the peer answering.
    clock.advance (100);
    ASSERT_TRUE (redirector.sendToHost ({ 0xF7 }));
    EXPECT_EQ (readSomething (link), std::vector<uint8_t> { 0xF7 });
    EXPECT_TRUE (link.Write (0, message.data(), (int) message.size()));
}

TEST_F (TcpipLink, APeerThatClosesIsNotNoticedAndWritingToItDoesNotKillTheProgram)
{
    // Reached after ten blocks of 100 bytes; the redirector then closes the socket itself.
    redirector.setCloseAfterBytes (1000);
    CMidiTCPIP link;
    ASSERT_TRUE (link.IsOpen (0));
    // With time standing still the 500 ms silence rule cannot make Write fail, so a refusal must
    // come from the send.
    clock.setStepPerReading (0);

    // Keep streaming while the peer closes part-way: the sends then fail instead of raising SIGPIPE.
    const std::vector<uint8_t> block (100, 0x55);
    bool refused = false;
    for (int i = 0; i < 2000 && ! refused; ++i)
    {
        refused = ! link.Write (0, block.data(), (int) block.size());
        // Gives the redirector's thread real time to read and close between blocks.
        juce::Thread::sleep (1);
    }
    EXPECT_TRUE (refused);
    EXPECT_GE (redirector.received().size(), 1000u);

    // Reading reports nothing pending; the connection stays until the register layer drops it.
    uint8_t buffer[64];
    int n = -1;
    EXPECT_TRUE (link.Read (0, buffer, (int) sizeof (buffer), n));
    EXPECT_EQ (n, 0);
    EXPECT_TRUE (link.IsOpen (0));
}
TEST_F (TcpipLink, APeerThatClosesItsSideIsDroppedByTheSilenceRule)
{
    CMidiTCPIP link;
    ASSERT_TRUE (redirector.waitForConnections (1, 1000));
    // Frozen before the engine takes its start time, so the advances below measure silence to the
    // millisecond.
    clock.setStepPerReading (0);
    Engine engine (link);

    // A read answer for register 5 comes through the connection and is stored.
    ASSERT_TRUE (redirector.sendToHost ({ 0xF0, 0x00, 0x01, 0x54, 0x70, 0x14, 0x00, 0x59, 0x40, 0xF7 }));
    // Service has to be called repeatedly, as the answer arrives from another thread. Receiving it
    // leaves the last receive time at the frozen clock value.
    EXPECT_TRUE (waitUntil ([&] { return engine.Service() && engine.GetAnswerCount() > 0; }, 1000));
    EXPECT_EQ (engine.GetRegister (5), 0xB3);

    redirector.closeConnection();
    // Exactly the limit is still accepted and one more millisecond is not, so the comparison must
    // stay strictly greater.
    clock.advance (CSysExRegisters::silenceTimeoutMs);
    EXPECT_TRUE (engine.Service()) << "3 s of silence is still tolerated";
    EXPECT_TRUE (link.IsOpen (0));
    clock.advance (1);
    EXPECT_FALSE (engine.Service()) << "past 3 s the device is lost";
}
} // namespace
