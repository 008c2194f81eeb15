// OSC as a control surface uses it: values set and asked for over UDP on loopback, changes from
// any client fed back to the senders that want them, and every hostile datagram refused with
// nothing sent to the converter.
#include "OscBytes.h"

#include "../../service/ServiceFixture.h"

#include "devices/values/DeviceValues.h"
#include "remote/osc/OscPacket.h"
#include "remote/osc/OscRemote.h"
#include "support/ForkedChild.h"

#include <arpa/inet.h>
#include <cmath>
#include <netinet/in.h>

namespace osc = tavo::osc;
namespace values = tavo::values;
using namespace oscbytes;

namespace
{
/** A control surface: a UDP socket of its own on an address of this computer. */
class TestSender
{
public:
    explicit TestSender (const char* ip = "127.0.0.1")
    {
        // Non-blocking, because receive() reads until nothing waits and would otherwise hang on an
        // empty socket.
        fd = ::socket (AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        ::inet_pton (AF_INET, ip, &a.sin_addr);
        bound = ::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof a) == 0;
    }
    ~TestSender() { ::close (fd); }

    void send (const Bytes& packet, const char* toIp, int port)
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons ((uint16_t) port);
        ::inet_pton (AF_INET, toIp, &to.sin_addr);
        ::sendto (fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*> (&to), sizeof to);
    }

    /** Reads every datagram waiting into received. */
    void receive()
    {
        // Large enough for the largest UDP datagram, so recv cannot cut one short and make a good
        // packet look malformed.
        char buffer[65536];
        // Ends when recv returns -1 because nothing waits; a datagram of 0 bytes would end it as
        // well.
        for (ssize_t n; (n = ::recv (fd, buffer, sizeof buffer, 0)) > 0;)
        {
            const auto packet = osc::readPacket (buffer, (size_t) n);
            EXPECT_TRUE (packet.ok()) << "the program sent a packet it would not read: " << packet.error;
            for (const auto& m : packet.messages)
                received.push_back (m);
        }
    }

    /** The messages received at an address. */
    std::vector<juce::OSCMessage> at (const juce::String& address) const
    {
        // Copies the matches in order of arrival. The result is empty when nothing came, so
        // callers assert its size before they index it.
        std::vector<juce::OSCMessage> found;
        for (const auto& m : received)
            if (m.getAddressPattern().toString() == address)
                found.push_back (m);
        return found;
    }

    int fd = -1;
    bool bound = false;
    // Grows with each receive() until a test clears it; clear it before counting the replies to
    // one particular step.
    std::vector<juce::OSCMessage> received;
};

int valueOf (CMidiDevice& device, const char* name)
{
    // The result of find is dereferenced unchecked, so the name must be one the value table knows.
    // Levels come back in tenths of a dB (-12.0 dB is -120), switches as 0 or 1, choices as their
    // index.
    return values::read (*values::find (name), device).number;
}
} // namespace

// Runs an OscRemote on the fixture's service. A test calls startOsc() first, then send(), which
// delivers a packet, runs some rounds and collects the sender's replies; remote is null until
// then.
class OscRemoteTest : public ServiceFixture
{
protected:
    void startOsc (osc::OscConfig config = {})
    {
        start();
        remote = std::make_unique<osc::OscRemote> (*service, config);
        ASSERT_EQ (remote->start(), "");
        run (4); // the bridge lists and subscribes
        // Called for its side effect: writesHeard() hands over the writes since its last call, so
        // this drops those of the start-up and the next call reports only what the test caused.
        writesHeard();
    }

    // The remote was built on the service, so it goes before the base class takes the service
    // down.
    ~OscRemoteTest() override { remote.reset(); }

    /** Rounds of 16 ms with the OSC socket read in each. */
    void run (int rounds = 10)
    {
        for (int i = 0; i < rounds; ++i)
        {
            tick();
            remote->pump();
            remote->tick();
        }
    }

    // Only the given sender's socket is read afterwards. Any other sender that should have heard
    // something needs its own receive() before its messages are checked.
    void send (TestSender& sender, const Bytes& packet, int rounds = 10)
    {
        sender.send (packet, remote->config().address.toRawUTF8(), remote->port());
        run (rounds);
        sender.receive();
    }

    std::unique_ptr<osc::OscRemote> remote;
};

TEST_F (OscRemoteTest, ASetReachesTheWireAndEverySenderThatListensHearsIt)
{
    startOsc();
    // The tablet subscribes and the surface does not: the surface is fed back to merely because it
    // has just sent something.
    TestSender surface, tablet;
    send (tablet, query ("/tavo/subscribe"));

    send (surface, message ("/tavo/1/output/monitor-l/volume", -12.0f));
    EXPECT_EQ (valueOf (device(), "Monitor Out L volume"), -120);
    EXPECT_EQ (writesHeard().size(), 1) << "one write, then the read-back";
    tablet.receive();
    for (auto* sender : { &surface, &tablet })
    {
        // Exactly one message each: the sender of a set must not get both an answer and a feedback
        // message for the same change.
        ASSERT_EQ (sender->at ("/tavo/1/output/monitor-l/volume").size(), 1u);
        EXPECT_EQ (sender->at ("/tavo/1/output/monitor-l/volume")[0][0].getFloat32(), -12.0f);
        ASSERT_EQ (sender->at ("/tavo/1/output/monitor/volume").size(), 1u) << "the pair reports its left side";
    }

    // A message without an argument asks; the answer goes to the asker alone.
    surface.received.clear();
    // Without clearing, the feedback to the set above would be counted as the answer to the
    // question below.
    tablet.received.clear();
    send (surface, query ("/tavo/1/output/monitor-l/volume"));
    ASSERT_EQ (surface.at ("/tavo/1/output/monitor-l/volume").size(), 1u);
    EXPECT_EQ (surface.at ("/tavo/1/output/monitor-l/volume")[0][0].getFloat32(), -12.0f);
    // The socket has to be read first; otherwise the list would be empty whatever had been sent to
    // the tablet.
    tablet.receive();
    EXPECT_TRUE (tablet.received.empty());
    EXPECT_TRUE (writesHeard().isEmpty());
}

TEST_F (OscRemoteTest, ValuesAsEngineersSendThem)
{
    startOsc();
    TestSender surface;
    struct Case
    {
        const char* what;
        Bytes packet;
        // A list, because one message to an output pair changes a value on both sides.
        std::vector<std::pair<const char*, int>> expected; // value, number
    };
    // The cases run in order on one device and build on each other: the clock source goes to 1 and
    // then by name back to 0, and dim goes on as an int and off as a float, so the second of each
    // pair has something to change.
    const Case cases[] = {
        { "a choice by index", message ("/tavo/1/clock/source", int32_t (1)), { { "clock source", 1 } } },
        { "a choice by name", message ("/tavo/1/clock/source", std::string ("Internal")), { { "clock source", 0 } } },
        { "a switch as an int", message ("/tavo/1/output/monitor-l/dim", int32_t (1)), { { "Monitor Out L dim", 1 } } },
        { "a switch as a float, as tablet buttons send", message ("/tavo/1/output/monitor-l/dim", 0.0f), { { "Monitor Out L dim", 0 } } },
        { "a level as an int", message ("/tavo/1/output/monitor/level", int32_t (-20)), { { "Monitor Out level", -200 } } },
        { "a level as its text", message ("/tavo/1/output/phones-r/volume", std::string ("off")), { { "Phones R volume", -960 } } },
        { "an output pair, both sides", message ("/tavo/1/output/monitor/mute", int32_t (1)), { { "Monitor Out L mute", 1 }, { "Monitor Out R mute", 1 } } },
    };
    for (const auto& c : cases)
    {
        send (surface, c.packet);
        for (const auto& [name, number] : c.expected)
            EXPECT_EQ (valueOf (device(), name), number) << c.what << ": " << name;
        // The streamed text is evaluated only when the check fails, so indexing the first error
        // there is valid: the list is then not empty.
        EXPECT_TRUE (surface.at ("/tavo/error").empty()) << c.what << ": " << surface.at ("/tavo/error")[0][1].getString();
        surface.received.clear();
    }

    // A mix's gain and pan are set apart: each keeps the other.
    send (surface, message ("/tavo/1/mix/monitor/line-in-l", -6.0f));
    send (surface, message ("/tavo/1/mix/monitor/line-in-l/pan", -0.5f));
    // The gain is sent again after the pan, so both directions are covered: the pan left the gain
    // at -60, and this gain must leave the pan where it was.
    send (surface, message ("/tavo/1/mix/monitor/line-in-l", -6.0f));
    const auto mix = values::read (*values::find ("Line In L -> Monitor Out"), device());
    EXPECT_EQ (mix.number, -60);
    // A pan of -0.5 is held as about -64; the tolerances here and below leave room for rounding on
    // the way in and out.
    EXPECT_NEAR (mix.pan, -64, 2);
    surface.received.clear();
    send (surface, query ("/tavo/1/mix/monitor/line-in-l"));
    // Asking for the mix's own address brings its pan too, under the address with /pan added.
    ASSERT_EQ (surface.at ("/tavo/1/mix/monitor/line-in-l/pan").size(), 1u);
    EXPECT_NEAR (surface.at ("/tavo/1/mix/monitor/line-in-l/pan").back()[0].getFloat32(), -0.5f, 0.02f);
}

TEST_F (OscRemoteTest, FeedbackGoesToSendersHeardInTheLastTenSecondsAndToSubscribers)
{
    startOsc();
    TestSender recent, subscriber;
    // A question counts as being heard just as a set does; this sender does not subscribe.
    send (recent, query ("/tavo/1/clock/source"));
    send (subscriber, query ("/tavo/subscribe"));
    auto tavoctl = connect();

    // Changes the value through the service's other client, not over OSC, so that neither sender's
    // activity is refreshed. Both lists are cleared first and both sockets read last, so each
    // holds the feedback to this one change.
    const auto changeBy = [&] (const char* value)
    {
        recent.received.clear();
        subscriber.received.clear();
        call (*tavoctl, "set", params ({ { "name", "Monitor Out R volume" }, { "value", value } }));
        run (4);
        recent.receive();
        subscriber.receive();
    };
    changeBy ("-20 dB");
    EXPECT_EQ (recent.at ("/tavo/1/output/monitor-r/volume").size(), 1u) << "a change by another client";
    EXPECT_EQ (subscriber.at ("/tavo/1/output/monitor-r/volume").size(), 1u);

    // Both senders have now been silent for the whole window, so only the subscription can explain
    // what the subscriber still receives.
    clock.advance (osc::OscBridge::feedbackMs);
    run (2);
    changeBy ("-30 dB");
    EXPECT_TRUE (recent.received.empty()) << "silent for 10 s";
    ASSERT_EQ (subscriber.at ("/tavo/1/output/monitor-r/volume").size(), 1u);
    EXPECT_EQ (subscriber.at ("/tavo/1/output/monitor-r/volume")[0][0].getFloat32(), -30.0f);

    send (subscriber, query ("/tavo/unsubscribe"));
    // The unsubscribe is itself a datagram and makes its sender a recently heard one, so the
    // window has to pass again before silence can be expected.
    clock.advance (osc::OscBridge::feedbackMs);
    run (2);
    changeBy ("-40 dB");
    EXPECT_TRUE (subscriber.received.empty());
}

TEST_F (OscRemoteTest, HostileDatagramsAreRefusedAndNothingReachesTheConverter)
{
    startOsc();
    TestSender attacker;
    const auto volume = std::string ("/tavo/1/output/monitor-l/volume");
    struct Case
    {
        const char* what;
        Bytes packet;
    };
    // Some of these are malformed packets and others are well formed but carry a value or address
    // that is not accepted; both kinds must end the same way. The truncated one is 40 bytes whole
    // (32 of address, 4 of tags, 4 of float), so a cut at 38 goes through the float. The 200
    // bundles add 20 bytes each around it, 4040 in all.
    const Case cases[] = {
        { "a text that is no level", message (volume, std::string ("loud")) },
        { "a blob", message (volume, ",b", { Blob { "abcd", 4 } }) },
        { "two arguments", message (volume, ",ff", { -1.0f, -2.0f }) },
        { "NaN", message (volume, std::nanf ("")) },
        { "infinity", message (volume, INFINITY) },
        { "minus infinity", message (volume, -INFINITY) },
        { "a level above its range", message (volume, 12.0f) },
        { "a switch of 2", message ("/tavo/1/output/monitor-l/mute", int32_t (2)) },
        { "a choice out of range", message ("/tavo/1/clock/source", int32_t (99)) },
        { "a pan out of range", message ("/tavo/1/mix/monitor/line-in-l/pan", 1.5f) },
        { "a pan of NaN", message ("/tavo/1/mix/monitor/line-in-l/pan", std::nanf ("")) },
        { "a pan of a volume", message (volume + "/pan", 0.5f) },
        { "a wrong type tag", message (volume, ",x", { int32_t (1) }) },
        { "a truncated packet", message (volume, -6.0f).substr (0, 38) },
        { "a bundle nested deeply", nested (200, message (volume, -6.0f)) },
        { "an unknown address", message ("/tavo/1/output/nowhere/volume", -6.0f) },
        { "an unknown converter", message ("/tavo/2/output/monitor-l/volume", -6.0f) },
        { "an address outside the namespace", message ("/elsewhere", -6.0f) },
        { "an oversized packet", message (volume, ",s", { std::string (20000, 'x') }) },
        { "meters at 1000 frames a second", message ("/tavo/1/meters", int32_t (1000)) },
    };
    for (const auto& c : cases)
    {
        attacker.received.clear();
        send (attacker, c.packet);
        EXPECT_TRUE (writesHeard().isEmpty()) << c.what;
        EXPECT_EQ (attacker.at ("/tavo/error").size(), 1u) << c.what;
        // With the check above, this means the error is the only reply: no feedback came, although
        // the sender has just been heard and would get it if a value had changed.
        EXPECT_EQ (attacker.received.size(), attacker.at ("/tavo/error").size()) << c.what;
    }
    EXPECT_EQ (valueOf (device(), "Monitor Out L volume"), 0) << "untouched";

    // Still serving.
    send (attacker, message (volume, -3.0f));
    EXPECT_EQ (valueOf (device(), "Monitor Out L volume"), -30);
}

TEST_F (OscRemoteTest, OnAnotherInterfaceOnlyTheAllowedSendersAreHeard)
{
    start();
    // The block reports by number, and each step that can fail has its own: 1 for listening
    // without an allow-list, 2 for not starting, 3 for the stranger, 4 for the allowed sender, 0
    // for success.
    const int code = forkedchild::run ([this]
    {
        // A network of this child's own: three addresses on its loopback device.
        if (::unshare (CLONE_NEWNET) != 0
            || std::system ("ip link set lo up && ip addr add 10.77.0.1/32 dev lo && ip addr add 10.77.0.2/32 dev lo && ip addr add 10.77.0.3/32 dev lo") != 0)
            return forkedchild::cannotSetUp;

        osc::OscRemote refused (*service, { "10.77.0.1", 0, {} });
        // start() returns an error text, and an empty one means that it listens.
        if (refused.start().isEmpty())
            return 1; // another interface without an allow-list must not listen

        remote = std::make_unique<osc::OscRemote> (*service, osc::OscConfig { "10.77.0.1", 0, { "10.77.0.2" } });
        if (remote->start().isNotEmpty())
            return 2;
        run (4);
        writesHeard();
        TestSender allowed ("10.77.0.2"), stranger ("10.77.0.3");
        send (stranger, message ("/tavo/1/output/monitor-l/volume", -40.0f));
        send (stranger, query ("/tavo/1/output/monitor-l/volume"));
        // The stranger gets no reply at all, not even the error message that a refused datagram
        // brings on loopback.
        if (! writesHeard().isEmpty() || ! stranger.received.empty())
            return 3;
        send (allowed, message ("/tavo/1/output/monitor-l/volume", -20.0f));
        // Both halves count: -20.0 dB must arrive as -200, and the feedback must find its way back
        // to the allowed address.
        if (valueOf (device(), "Monitor Out L volume") != -200 || allowed.at ("/tavo/1/output/monitor-l/volume").empty())
            return 4;
        remote.reset();
        return 0;
    });
    // Set-up fails where the process may not create a network namespace or the ip commands do not
    // succeed; that says nothing about the remote, so the test is skipped.
    if (code == forkedchild::cannotSetUp)
        GTEST_SKIP() << "no network namespace here";
    EXPECT_EQ (code, 0);
}
