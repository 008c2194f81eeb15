/*
 * Checks how a CMidiDevice opens, is polled and closes, seen from the other end of the wire. A Rig
 * joins a simulated device to connection 0 of an in-memory link, and the summaries of what it
 * heard show the order of an opening: the identity block 1..31, then for a Tavo host mode 0 and
 * the block 32..127, then the mixer blocks where long addressing is available. Display names are
 * checked on links with one and with two connections.
 */
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/CardNumberSource.h"
#include "devices/protocol/DeviceIdentity.h"
#include "devices/protocol/RegisterMap.h"
#include "platform/MillisecondClock.h"
#include "simulator/InProcessTransport.h"

#include <gtest/gtest.h>

using tavo::sim::IdentityOptions;
using tavo::sim::InProcessTransport;
using tavo::sim::SimulatedDevice;

namespace
{
SimulatedDevice::Options withIdentity (int model, int board, int major, int xbay = 0)
{
    SimulatedDevice::Options options;
    options.identity.model = model;
    options.identity.boardRevision = board;
    options.identity.firmwareMajor = major;
    options.identity.xbayKind = xbay;
    return options;
}

/** A simulated device behind connection 0 of an in-memory link; time moves only on reading. */
struct Rig
{
    explicit Rig (const SimulatedDevice::Options& options) : sim (options) {}

    /** What the device heard, one summary per message ("read 1..31; write 27 = 0"). */
    std::string heard() { return sim.getWireRecord().summaries().joinIntoString ("; ").toStdString(); }
    void forget() { sim.getWireRecord().clear(); }

    // The clock is declared and installed first, so it is in place while the rest is built and is
    // removed last. It moves 1 ms per reading, so a wait for an answer runs out without real
    // delay.
    tavo::ManualClock clock { 1000, 1 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    InMemoryLink link { 1, CMidiInterface::interfaceMidi };
    SimulatedDevice sim;
    InProcessTransport transport { link, sim };
};
} // namespace

TEST (CMidiDevice, ReportsTheIdentityTheSimulatorWasStartedWith)
{
    auto options = withIdentity (49, 4, 7, tavo::xbayMadi);
    options.identity.firmwareMinor = 9;
    options.identity.firmwareDate = { 2024, 3, 18 };
    options.identity.serial = { 22, 7, 123 };
    options.identity.xbaySerial = { 21, 5, 42 };
    options.identity.xbayVersion = 2;
    options.identity.xbayVersionLo = 7;
    options.identity.xbayBoard = 0x41;
    Rig rig (options);

    CMidiDevice device;
    ASSERT_TRUE (device.Open (&rig.link, 0));
    EXPECT_EQ (device.GetModel(), 49);
    EXPECT_EQ (device.GetFirmwareMajor(), 7);
    EXPECT_EQ (device.GetFirmwareMinor(), 9);
    EXPECT_EQ (device.GetBoardRevision(), 4);
    EXPECT_EQ (device.GetFirmwareDate(), options.identity.firmwareDate.code());
    // The text is the model in hex, 49 being 0x31, followed by the serial's parts 22, 7 and 123 as
    // 22, 07 and 0123. The card's serial below starts with its kind in the same way, 19 being
    // 0x13.
    EXPECT_EQ (tavo::serialText (device.GetSerial()), "3122070123");
    EXPECT_EQ (device.GetXBayKind(), 19);
    EXPECT_EQ (tavo::serialText (device.GetXBaySerial()), "1321050042");
    EXPECT_EQ (device.GetXBayVersion(), 0x0207);
    EXPECT_EQ (device.GetXBayBoard(), 0x41);
    EXPECT_TRUE (device.SupportsExtendedMode());
    EXPECT_EQ (device.GetDisplayName(), "Tavo 2Memory") << "a MADI card adds no suffix of its own";
}

TEST (CMidiDevice, ATavoWithBoardRevision4AndFirmware3ReadsItsMixerBlocksWithLongAddressing)
{
    auto options = withIdentity (49, 4, 3);
    options.identity.firmwareDate = { 2030, 5, 18 };
    Rig rig (options);
    // This address and 2047 lie in blocks that are fetched only by long reads, so their values
    // prove that the data arrived and was not merely requested.
    rig.sim.setRegister (300, 0x43);
    rig.sim.setRegister (2047, 0x44);

    CMidiDevice device;
    ASSERT_TRUE (device.Open (&rig.link, 0));
    EXPECT_EQ (rig.link.getStartCount(), 1);
    EXPECT_EQ (rig.heard(), "read 1..31; write 27 = 0; read 32..127; read 256..511 (long); read 512..575 (long); read 1024..2047 (long)");
    EXPECT_TRUE (device.GetLongAddressing());
    EXPECT_EQ (device.GetRegister (300), 0x43);
    EXPECT_EQ (device.GetRegister (2047), 0x44);
    EXPECT_EQ (device.GetFirmwareDate(), options.identity.firmwareDate.code()) << "from the date registers";
}

TEST (CMidiDevice, OlderDevicesReadOnlyWhatTheirAddressingAllows)
{
    {
        Rig rig (withIdentity (49, 3, 5));
        rig.sim.setRegister (300, 0x43);
        CMidiDevice device;
        ASSERT_TRUE (device.Open (&rig.link, 0));
        EXPECT_EQ (rig.heard(), "read 1..31; write 27 = 0; read 32..127");
        EXPECT_FALSE (device.GetLongAddressing());
        // Without long addressing the reads stop at 127, so the image keeps its 0 although the
        // simulated device holds 0x43.
        EXPECT_EQ (device.GetRegister (300), 0);
        EXPECT_EQ (device.GetFirmwareDate(), 0xCB0E) << "from the table for firmware 5";
    }
    {
        auto options = withIdentity (38, 0, 7);
        options.identity.variant = 96;
        Rig rig (options);
        CMidiDevice device;
        ASSERT_TRUE (device.Open (&rig.link, 0));
        EXPECT_EQ (rig.heard(), "read 1..31") << "only a Tavo reads on";
        EXPECT_EQ (device.GetModel(), 96);
        // The top byte of the serial is the model, and the variant 96 takes the place of 38 there
        // as well.
        EXPECT_EQ (device.GetSerial() >> 24, 96u);
        EXPECT_EQ (device.GetDisplayName(), "Zenith(n)Memory") << "no card: the connection's name follows";
    }
}

TEST (CMidiDevice, OpenFailsAndStaysDetachedWhenTheIdentityGoesUnanswered)
{
    auto options = withIdentity (49, 4, 7);
    options.faults.silent = true;
    Rig rig (options);
    CMidiDevice device;
    EXPECT_FALSE (device.Open (&rig.link, 0));
    EXPECT_EQ (device.GetLink(), nullptr);
    // Nothing follows the unanswered identity, neither the host mode nor another block.
    EXPECT_EQ (rig.heard(), "read 1..31");
}

TEST (CMidiDevice, ADeviceThatFallsSilentAfterItsIdentityCostsOneWaitNotOnePerBlock)
{
    Rig rig (withIdentity (49, 4, 7));
    int answersLeft = 1; // the identity
    // Takes over the simulator's output: the first answer is delivered to connection 0 and later
    // ones are dropped, while the requests are still recorded.
    rig.sim.setOutput ([&] (const uint8_t* bytes, int length)
    {
        if (answersLeft-- > 0)
            rig.link.deliver (0, bytes, length);
    });

    CMidiDevice device;
    const auto start = rig.clock.now();
    EXPECT_TRUE (device.Open (&rig.link, 0)) << "the identity came";
    // The first unanswered block ends the reading. The three long blocks are not asked for, and
    // the opening still succeeds on the identity alone.
    EXPECT_EQ (rig.heard(), "read 1..31; write 27 = 0; read 32..127");
    EXPECT_TRUE (device.GetLongAddressing());
    EXPECT_LE (rig.clock.now() - start, 600u) << "one 500 ms wait";
}

TEST (CMidiDevice, ASerialOf255IsNoSerial)
{
    Rig rig (withIdentity (49, 4, 7));
    // This one byte at 255 is enough to discard the whole serial, and its text is then empty.
    rig.sim.setRegister (REG_SERIAL_0, 255);
    CMidiDevice device;
    ASSERT_TRUE (device.Open (&rig.link, 0));
    EXPECT_EQ (device.GetSerial(), tavo::noSerial);
    EXPECT_EQ (tavo::serialText (device.GetSerial()), "");
}

TEST (CMidiDevice, AUsbCardDeviceAsksForItsIdentityEveryThreeSeconds)
{
    Rig rig (withIdentity (49, 4, 7, tavo::xbayUsb));
    CMidiDevice device;
    ASSERT_TRUE (device.Open (&rig.link, 0));
    ASSERT_NE (device.GetUsbDriver(), nullptr) << "created even though no driver library loads";
    EXPECT_FALSE (device.GetUsbDriver()->HasOpenDevice());
    EXPECT_EQ (device.GetDisplayName(), "Tavo 2-USB");

    // Time must now stand still between the calls, or the clock readings themselves would add to
    // the interval under test.
    rig.clock.setStepPerReading (0);
    rig.forget();
    EXPECT_TRUE (device.Poll (false));
    EXPECT_TRUE (rig.heard().empty()) << "a request was sent moments ago";

    // Just over three seconds, so the first Poll sends a request. That restarts the interval, and
    // the second Poll at the same moment sends nothing, which leaves a single read in the record.
    rig.clock.advance (3001);
    EXPECT_TRUE (device.Poll (false));
    EXPECT_TRUE (device.Poll (true));
    EXPECT_EQ (rig.heard(), "read 1..31");

    Rig plain (withIdentity (49, 4, 7, tavo::xbayThunderbolt));
    CMidiDevice other;
    ASSERT_TRUE (other.Open (&plain.link, 0));
    // More than three of the USB card's intervals, so a request would be long overdue if this
    // device were polled.
    plain.clock.advance (10000);
    plain.forget();
    EXPECT_TRUE (other.Poll (false));
    EXPECT_TRUE (plain.heard().empty()) << "a device without the USB card is never polled";
}

TEST (CMidiDevice, DestroyingATavoWritesHostMode0AndStopsTheConnection)
{
    Rig rig (withIdentity (49, 4, 7));
    {
        // The device lives in an inner block so that its destructor runs while the link and
        // simulator are still there to record it.
        CMidiDevice device;
        ASSERT_TRUE (device.Open (&rig.link, 0));
        rig.forget();
    }
    EXPECT_EQ (rig.heard(), "write 27 = 0");
    EXPECT_EQ (rig.link.getStopCount(), 1);

    Rig zenith (withIdentity (38, 0, 7));
    {
        CMidiDevice device;
        ASSERT_TRUE (device.Open (&zenith.link, 0));
        zenith.forget();
    }
    EXPECT_TRUE (zenith.heard().empty());
    EXPECT_EQ (zenith.link.getStopCount(), 1);
}

namespace
{
/** A PCIe link whose connection 1 is driver card 5. */
class CardLink : public InMemoryLink, public tavo::CardNumberSource
{
public:
    CardLink() : InMemoryLink (2, interfacePcie) {}
    int GetCardNumber (uint16_t index) override { return index == 1 ? 5 : 0; }
};

juce::String displayNameOn (InMemoryLink& link, const SimulatedDevice::Options& options, int* code = nullptr)
{
    SimulatedDevice first (options), second (options);
    InProcessTransport transport (link, { &first, &second });
    // Takes the last connection, so on a link with two the index is 1 and the name starts with 2.
    const auto index = (uint16_t) (link.GetNumberOfConnections() - 1);
    CMidiDevice device;
    if (! device.Open (&link, index))
        return "(not opened)";
    return device.GetDisplayName (code);
}
} // namespace

TEST (CMidiDevice, DisplayNamesCarryANumberOnlyOnLinksWithSeveralConnections)
{
    struct Row
    {
        const char* expected;
        int model, variant, board, xbay, connections, interfaceType;
    };
    // A link with one connection gives no number. The code returned beside the name is the plain
    // model: variant 97 changes the name to Zenith 16, but the code stays 38.
    const Row rows[] = {
        { "Tavo 2-TB", 49, 0, 4, tavo::xbayThunderbolt, 1, CMidiInterface::interfaceTcpip },
        { "2: Tavo 2-TB3", 49, 0, 4, tavo::xbayThunderbolt3, 2, CMidiInterface::interfaceTcpip },
        { "2: Tavo-Dante", 49, 0, 3, tavo::xbayDante, 2, CMidiInterface::interfaceDante },
        { "2: Zenith 8Memory", 39, 0, 4, tavo::xbayMadiOther, 2, CMidiInterface::interfaceMidi },
        { "Zenith 16Memory", 38, 97, 0, 0, 1, CMidiInterface::interfaceMidi },
    };
    tavo::ManualClock clock { 1000, 1 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    for (const auto& row : rows)
    {
        InMemoryLink link (row.connections, row.interfaceType);
        auto options = withIdentity (row.model, row.board, 7, row.xbay);
        options.identity.variant = row.variant;
        int code = 0;
        EXPECT_EQ (displayNameOn (link, options, &code), row.expected);
        EXPECT_EQ (code, row.model) << row.expected;
    }

    CardLink cards;
    // The number is the driver card plus one, 5 + 1 = 6; the connection index 1 would have given
    // 2.
    EXPECT_EQ (displayNameOn (cards, withIdentity (49, 4, 7, tavo::xbayThunderbolt)), "6: Tavo 2-TB") << "a PCIe link numbers by driver card";
}
