// The network roles on loopback only. They bind the fixed ports, so the executable holds the
// port lock that every test binding 5645 or 5646 shares.
#include "SimTestSupport.h"

#include "devices/links/tcpip/BeaconNetwork.h"
#include "devices/links/tcpip/CMidiTCPIP.h"
#include "devices/protocol/CMidiDevice.h"
#include "simulator/DanteRole.h"
#include "simulator/DeviceRegisters.h"
#include "simulator/TcpRedirectorRole.h"

using namespace tavo::sim;
using simtest::Bytes;

namespace
{
/** Real time: the roles run on threads of their own. Every wait is bounded. */
template <typename Condition>
bool waitUntil (Condition condition, int timeoutMs = 3000)
{
    // The sum may wrap past the top of the 32-bit counter, which the signed difference below
    // allows for: with an end of 100 and a present time of 4294967290 the difference is -106, so
    // the wait goes on.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The condition is tested before the time, so one that already holds returns without sleeping.
    // Conditions may also do work, such as reading a socket, because they are called again on
    // every turn.
    while (! condition())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) > 0)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

// Roles add lines from their own threads while the test searches them, so both sides take the
// mutex. The sink keeps a pointer to this object, so the log must be declared before the role that
// uses it and thus outlive it.
struct EventLog
{
    std::mutex mutex;
    juce::StringArray lines;

    TcpRedirectorRole::EventSink sink()
    {
        return [this] (const juce::String& line)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            lines.add (line);
        };
    }
    bool contains (const juce::String& fragment)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        for (auto& l : lines)
            if (l.contains (fragment))
                return true;
        return false;
    }
};

void sendBeacon()
{
    juce::DatagramSocket udp (false);
    // Port 0 lets the system pick a free port. Binding to loopback fixes the sender's address,
    // which is the address the role connects back to.
    ASSERT_TRUE (udp.bindToPort (0, "127.0.0.1"));
    // The beacon is exactly four bytes, without the string's terminating zero.
    ASSERT_EQ (udp.write ("127.0.0.1", 5645, "krav", 4), 4);
}

/** Reads from a connected socket until the collected bytes hold `answers` answers. */
bool readAnswers (juce::StreamingSocket& socket, simtest::Capture& into, size_t answers)
{
    return waitUntil ([&]
                      {
                          uint8_t buffer[4096];
                          // Each attempt waits at most 5 ms for data, then takes what is there
                          // without blocking. The whole capture is decoded again every time, so an
                          // answer split over several reads counts once its last piece is in.
                          if (socket.waitUntilReady (true, 5) == 1)
                          {
                              const int n = socket.read (buffer, (int) sizeof (buffer), false);
                              if (n > 0)
                                  into.raw.insert (into.raw.end(), buffer, buffer + n);
                          }
                          return into.answers().size() >= answers;
                      });
}

// Returns null when nobody connects within three seconds, so callers check the pointer before
// using it. The caller owns the accepted socket.
std::unique_ptr<juce::StreamingSocket> acceptOne (juce::StreamingSocket& listener)
{
    if (listener.waitUntilReady (true, 3000) != 1)
        return nullptr;
    return std::unique_ptr<juce::StreamingSocket> (listener.waitForNextConnection());
}

TEST (TcpRedirectorRole, ConnectsBackToTheBeaconSenderAndWaitsForTheNextAfterADrop)
{
    juce::StreamingSocket listener;
    // The listener has to be open before the beacon goes out, because the role connects to port
    // 5646 in response to it.
    ASSERT_TRUE (listener.createListener (5646, "127.0.0.1"));
    SimulatedDevice device;
    EventLog events;
    // The role is declared after the device and the log it refers to, so it is destroyed before
    // them.
    TcpRedirectorRole role (device, {}, events.sink());
    ASSERT_TRUE (role.start());

    sendBeacon();
    auto connection = acceptOne (listener);
    ASSERT_NE (connection, nullptr);
    // The accept can succeed before the role's own thread has noted the connection, so its state
    // is waited for. The event is then checked without a wait, which relies on the role logging it
    // before it reports itself connected.
    ASSERT_TRUE (waitUntil ([&] { return role.isConnected(); }));
    EXPECT_TRUE (events.contains ("TCP: connected to 127.0.0.1:5646"));

    const auto read = encodeShort (13, 1, 30, false);
    ASSERT_EQ (connection->write (read.data(), (int) read.size()), (int) read.size());
    simtest::Capture received;
    ASSERT_TRUE (readAnswers (*connection, received, 1));
    EXPECT_EQ (received.answers()[0].first, 1);
    EXPECT_EQ (received.answers()[0].data[0], 49);

    // The host closes: the role waits for the next beacon and connects again.
    connection->close();
    // Waiting here keeps the second beacon from reaching a role that still holds the old
    // connection.
    ASSERT_TRUE (waitUntil ([&] { return ! role.isConnected(); }));
    EXPECT_TRUE (events.contains ("TCP: connection closed by the host"));
    sendBeacon();
    connection = acceptOne (listener);
    ASSERT_NE (connection, nullptr);
    // The count covers the role's whole life and is not reset by a close, so 2 shows a new
    // connection rather than the old state.
    ASSERT_TRUE (waitUntil ([&] { return role.getConnectionCount() == 2; }));

    // The drop fault cuts the connection from the device's side.
    device.requestDrop();
    EXPECT_TRUE (waitUntil ([&]
                            {
                                uint8_t b[256];
                                // A socket that is readable but yields no bytes has been closed by
                                // the other side. Bytes that do arrive only make the wait
                                // continue.
                                return connection->waitUntilReady (true, 5) == 1 && connection->read (b, (int) sizeof (b), false) <= 0;
                            }));
    EXPECT_TRUE (waitUntil ([&] { return events.contains ("TCP: connection dropped (fault)"); }));
}

TEST (TcpRedirectorRole, IgnoresDatagramsThatAreNotTheBeacon)
{
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (5646, "127.0.0.1"));
    SimulatedDevice device;
    TcpRedirectorRole role (device, {});
    ASSERT_TRUE (role.start());

    juce::DatagramSocket udp (false);
    ASSERT_TRUE (udp.bindToPort (0, "127.0.0.1"));
    // One datagram begins with the beacon but is a byte too long, the other has the right length
    // in the wrong case: only an exact match may count.
    udp.write ("127.0.0.1", 5645, "kravX", 5);
    udp.write ("127.0.0.1", 5645, "KRAV", 4);
    // Zero means that the full 300 ms passed without a connection; an error would give -1 and fail
    // too.
    EXPECT_EQ (listener.waitUntilReady (true, 300), 0);
    EXPECT_EQ (role.getConnectionCount(), 0);
}

TEST (SimulatorRoles, ASecondRoleOnTheSamePortIsRefusedInsteadOfSharingIt)
{
    SimulatedDevice a, b;
    EventLog events;
    TcpRedirectorRole first (a, {});
    TcpRedirectorRole second (b, {}, events.sink());
    ASSERT_TRUE (first.start());
    EXPECT_FALSE (second.start());
    EXPECT_TRUE (events.contains ("TCP: cannot listen for beacons on 127.0.0.1:5645 (UDP)"));

    // The fields are the unit's address, the port it listens on and the port the host receives on.
    // A different loopback address keeps these units clear of the first role, which still holds
    // 5645 on 127.0.0.1.
    DanteRole unitA (a, { "127.0.0.2", 5645, 5646 });
    DanteRole unitB (b, { "127.0.0.2", 5645, 5646 });
    ASSERT_TRUE (unitA.start());
    EXPECT_FALSE (unitB.start());
}

TEST (TcpRedirectorRole, MessagesInPiecesWithGarbageStillReassemble)
{
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (5646, "127.0.0.1"));
    SimulatedDevice::Options options;
    // Pieces of at most three bytes split every answer, and up to four bytes of garbage are mixed
    // in, so the capture has to find the message boundaries itself.
    options.faults.chunkMax = 3;
    options.faults.garbageMax = 4;
    SimulatedDevice device (options);
    TcpRedirectorRole role (device, {});
    ASSERT_TRUE (role.start());
    sendBeacon();
    auto connection = acceptOne (listener);
    ASSERT_NE (connection, nullptr);

    // The three reads go out without waiting for answers, so the check below also covers their
    // order.
    for (int first : { 1, 32, 100 })
    {
        const auto read = encodeShort (13, first, 20, false);
        connection->write (read.data(), (int) read.size());
    }
    simtest::Capture received;
    ASSERT_TRUE (readAnswers (*connection, received, 3));
    EXPECT_EQ (received.starts(), (std::vector<int> { 1, 32, 100 }));
}

TEST (TcpRedirectorRole, ServesTheApplicationsTcpLink)
{
    tavo::LoopbackBeaconNetwork network;
    // The loopback network is put in place before the link is built, and leaves only after the
    // link is gone.
    tavo::ScopedBeaconNetwork scopedNetwork (network);
    SimulatedDevice device;
    TcpRedirectorRole role (device, {});
    ASSERT_TRUE (role.start());

    CMidiTCPIP link ("127.0.0.1");
    // The connection is expected as soon as the constructor returns, so the role must already be
    // listening by then.
    ASSERT_EQ (link.GetNumberOfConnections(), 1);
    CMidiDevice host;
    ASSERT_TRUE (host.Open (&link, 0));
    EXPECT_EQ (host.GetModel(), 49);
    EXPECT_EQ (host.GetRegister (reg::mixVolumeAddress (4, 4)), reg::levelCodeZeroDb);
    EXPECT_TRUE (device.getWireRecord().contains ("read 1024..2047 (long)"));
}

TEST (DanteRole, AnswersFromItsOwnAddressToTheSendersPort)
{
    juce::DatagramSocket host (false);
    // The host sends from and receives on 5646, which is also the host port given to both units
    // below.
    ASSERT_TRUE (host.bindToPort (5646, "127.0.0.1"));

    SimulatedDevice first;
    SimulatedDevice::Options zenith;
    zenith.identity.model = 39;
    SimulatedDevice second (zenith);
    EventLog events;
    DanteRole unitA (first, { "127.0.0.2", 5645, 5646 }, events.sink());
    DanteRole unitB (second, { "127.0.0.3", 5647, 5646 }, events.sink());
    ASSERT_TRUE (unitA.start());
    ASSERT_TRUE (unitB.start());

    auto receiveFrom = [&] (const juce::String& expectedSender, simtest::Capture& into, size_t answers)
    {
        return waitUntil ([&]
                          {
                              uint8_t buffer[4096];
                              juce::String sender;
                              int port = 0;
                              if (host.waitUntilReady (true, 5) == 1)
                              {
                                  const int n = host.read (buffer, (int) sizeof (buffer), false, sender, port);
                                  // Every datagram is taken off the socket, but only those from
                                  // the expected unit are kept, so one unit's answer cannot pass
                                  // for the other's.
                                  if (n > 0 && sender == expectedSender)
                                      into.raw.insert (into.raw.end(), buffer, buffer + n);
                              }
                              return into.answers().size() >= answers;
                          });
    };

    // A count of 0 asks for a single register, number 1, whose value is the model.
    const auto read = encodeShort (13, 1, 0, false);
    host.write ("127.0.0.2", 5645, read.data(), (int) read.size());
    simtest::Capture a;
    ASSERT_TRUE (receiveFrom ("127.0.0.2", a, 1));
    EXPECT_EQ (a.answers()[0].data[0], 49);
    // The unit was never told who its host is; it takes the address from the datagram that reached
    // it.
    EXPECT_EQ (unitA.getHostAddress(), "127.0.0.1");
    EXPECT_TRUE (events.contains ("Dante: host 127.0.0.1"));

    host.write ("127.0.0.3", 5647, read.data(), (int) read.size());
    simtest::Capture b;
    ASSERT_TRUE (receiveFrom ("127.0.0.3", b, 1));
    EXPECT_EQ (b.answers()[0].data[0], 39);

    // Streams flow to the host; the drop fault makes the unit forget it until it speaks again.
    const auto stream = encodeShort (0, reg::hostMode, 1, false);
    host.write ("127.0.0.2", 5645, stream.data(), (int) stream.size());
    simtest::Capture meters;
    ASSERT_TRUE (receiveFrom ("127.0.0.2", meters, 3));
    EXPECT_EQ (meters.starts()[0], reg::meters);

    first.requestDrop();
    // An empty address means the unit has no host. The drop happens on the role's thread, so it is
    // waited for.
    ASSERT_TRUE (waitUntil ([&] { return unitA.getHostAddress().isEmpty(); }));
    // Forgetting the host also puts the mode register back to 0, which streams nothing.
    EXPECT_EQ (first.getRegister (reg::hostMode), 0);
    host.write ("127.0.0.2", 5645, read.data(), (int) read.size());
    simtest::Capture again;
    EXPECT_TRUE (receiveFrom ("127.0.0.2", again, 1));
}

TEST (DanteRole, SendsEachPieceAsADatagram)
{
    juce::DatagramSocket host (false);
    ASSERT_TRUE (host.bindToPort (5646, "127.0.0.1"));
    SimulatedDevice::Options options;
    options.faults.chunkMax = 5;
    SimulatedDevice device (options);
    DanteRole unit (device, { "127.0.0.2", 5645, 5646 });
    ASSERT_TRUE (unit.start());

    const auto read = encodeShort (13, 32, 95, false);
    host.write ("127.0.0.2", 5645, read.data(), (int) read.size());
    simtest::Capture received;
    int datagrams = 0;
    ASSERT_TRUE (waitUntil ([&]
                            {
                                uint8_t buffer[4096];
                                if (host.waitUntilReady (true, 5) == 1)
                                {
                                    const int n = host.read (buffer, (int) sizeof (buffer), false);
                                    // EXPECT is needed here: the ASSERT macros return without a
                                    // value, which a lambda returning bool does not allow.
                                    EXPECT_LE (n, 5);
                                    if (n > 0)
                                    {
                                        ++datagrams;
                                        received.raw.insert (received.raw.end(), buffer, buffer + n);
                                    }
                                }
                                return received.answers().size() == 1;
                            }));
    // The read asked for 95 + 1 registers, and all of them must survive being cut up.
    EXPECT_EQ (received.answers()[0].data.size(), 96u);
    // At a byte or more per register, 96 registers fill at least 20 datagrams of 5 bytes, and the
    // bytes that frame the message come on top.
    EXPECT_GT (datagrams, 20);
}
} // namespace
