/*
 * Runs the device class against a simulated converter in the same process. An Opened object joins
 * device, link, transport and simulator, opens the device and then empties the wire record, so a
 * test sees just the traffic of the operation it calls. Writes are checked as text taken from that
 * record, while readings are checked through the device's getters. Registers have to be set in the
 * simulator before opening if the device is to know them; values stored later go straight into the
 * device.
 */
#include "devices/protocol/AdapterCodes.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterMap.h"
#include "platform/MillisecondClock.h"
#include "simulator/InProcessTransport.h"

#include <gtest/gtest.h>

#include <functional>

// The operations the adapter panel, the analyser page and the hardware menu call, checked on
// the bytes the simulated converter hears.
namespace
{
// Member order matters. Members are destroyed in reverse, so the device goes before the link it
// was opened on, and the transport before the simulator and link it refers to. The manual clock is
// installed before any of them is built and removed after they are gone.
struct Opened
{
    // The setUp function runs after the default registers are written, so it can override them,
    // and before Open, so the device reads its values. It may be left empty; that is tested first
    // because calling an empty std::function throws.
    explicit Opened (int board, std::function<void (tavo::sim::SimulatedDevice&)> setUp = {})
    {
        tavo::sim::SimulatedDevice::Options options;
        options.identity.boardRevision = board;
        sim = std::make_unique<tavo::sim::SimulatedDevice> (options);
        sim->setRegister (REG_CLOCK, 0x15);          // 48 kHz, Internal, SynchroLock off
        sim->setRegister (REG_DIGITAL_IO, 0x05);     // SRC on, digital in S/PDIF coax
        // Swap A/B starts from this value, so the write sequences expected below depend on it.
        sim->setRegister (REG_OUT_MUTE_HI, 0x0C);
        sim->setRegister (REG_OUTPUT_GROUPS, 0x03);
        if (setUp)
            setUp (*sim);
        transport = std::make_unique<tavo::sim::InProcessTransport> (link, *sim);
        opened = device.Open (&link, 0);
        // Opening the device causes traffic of its own, which must not show up in heard().
        sim->getWireRecord().clear();
    }

    // Gives an empty string when nothing was sent, which is what a refused operation has to leave.
    juce::String heard() const { return sim->getWireRecord().summaries().joinIntoString ("; "); }

    tavo::ManualClock clock { 1000, 1 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    InMemoryLink link { 1, CMidiInterface::interfaceMidi };
    std::unique_ptr<tavo::sim::SimulatedDevice> sim;
    std::unique_ptr<tavo::sim::InProcessTransport> transport;
    CMidiDevice device;
    bool opened = false;
};

void setRegister (tavo::sim::SimulatedDevice& sim, int address, int value) { sim.setRegister ((uint16_t) address, (uint8_t) value); }
} // namespace

TEST (PanelOperations, EachOperationWritesItsBytesOrNothing)
{
    // An empty expected text stands for a refusal: the operation must return false and send
    // nothing.
    struct Row
    {
        const char* description;
        int board;
        std::function<void (tavo::sim::SimulatedDevice&)> setUp;
        std::function<bool (CMidiDevice&)> operation;
        const char* expected; // what the converter hears
    };
    const auto adatIn = [] (tavo::sim::SimulatedDevice& s) { setRegister (s, REG_ADAPTER_FLAGS, 0x80); };
    const auto clockFixed = [] (tavo::sim::SimulatedDevice& s) { setRegister (s, REG_XBAY_STATUS, 1); };
    const auto usbCard = [] (tavo::sim::SimulatedDevice& s) { setRegister (s, REG_XBAY_KIND, tavo::xbayUsb); };
    // A write carries the whole register, so the numbers follow from the constructor's defaults.
    // SynchroLock is bit 3 of the clock register: 0x15 becomes 0x1D, or 29. In 0x05 the digital
    // input is bits 1..0, SRC bit 2 and the ADAT output bit 3, hence 4, 6, 1 and 13. Swap A/B goes
    // from 0x0C through 0x0D, 0x0F and 0x0B to 0x03, changing a single bit per write; switching it
    // off sends four writes too, though the value is already 0x0C.
    const Row rows[] = {
        { "SynchroLock on", 3, {}, [] (CMidiDevice& d) { return d.SetSynchroLock (true); }, "write 3 = 29" },
        { "SynchroLock off on an older board", 3, {}, [] (CMidiDevice& d) { return d.SetSynchroLock (false); }, "write 3 = 21" },
        { "SynchroLock stays on on a current converter", 4, {}, [] (CMidiDevice& d) { return d.SetSynchroLock (false); }, "write 3 = 29" },
        { "SynchroLock refused while the card fixes the clock", 4, clockFixed, [] (CMidiDevice& d) { return d.SetSynchroLock (true); }, "" },
        { "SynchroLock refused with the USB card", 4, usbCard, [] (CMidiDevice& d) { return d.SetSynchroLock (true); }, "" },
        { "digital input AES keeps the other bits", 4, {}, [] (CMidiDevice& d) { return d.SetDigitalInput (0); }, "write 42 = 4" },
        { "digital input optical", 4, {}, [] (CMidiDevice& d) { return d.SetDigitalInput (2); }, "write 42 = 6" },
        { "digital input optical refused while it carries ADAT", 4, adatIn, [] (CMidiDevice& d) { return d.SetDigitalInput (2); }, "" },
        { "SRC off", 4, {}, [] (CMidiDevice& d) { return d.SetSrcMode (false); }, "write 42 = 1" },
        { "optical output ADAT", 4, {}, [] (CMidiDevice& d) { return d.SetOpticalOutAdat (true); }, "write 42 = 13" },
        { "the whole digital I/O byte", 4, {}, [] (CMidiDevice& d) { return d.SetDigitalIo (0x0D); }, "write 42 = 13" },
        { "Swap A/B on, one bit at a time", 4, {}, [] (CMidiDevice& d) { return d.SetSwapAB (true); },
          "write 550 = 13 (long); write 550 = 15 (long); write 550 = 11 (long); write 550 = 3 (long)" },
        { "Swap A/B off", 4, {}, [] (CMidiDevice& d) { return d.SetSwapAB (false); },
          "write 550 = 12 (long); write 550 = 12 (long); write 550 = 12 (long); write 550 = 12 (long)" },
        { "host mode", 4, {}, [] (CMidiDevice& d) { return d.SetHostMode (tavo::hostModeFirstView); }, "write 27 = 10" },
        { "RTA source: a source pair", 4, {}, [] (CMidiDevice& d) { return d.SetRtaSource ({ true, 26 }); }, "write 21 = 58" },
        { "RTA source: an output pair", 4, {}, [] (CMidiDevice& d) { return d.SetRtaSource ({ false, 12 }); }, "write 21 = 12" },
        { "output groups", 4, {}, [] (CMidiDevice& d) { return d.SetOutputGroups (1); }, "write 551 = 1 (long)" },
        { "filters", 4, {}, [] (CMidiDevice& d) { return d.SetFilters (0x11); }, "write 559 = 17 (long)" },
    };

    for (const auto& row : rows)
    {
        // A new converter for each row keeps one row's writes from changing the starting values of
        // the next.
        Opened o (row.board, row.setUp);
        ASSERT_TRUE (o.opened) << row.description;
        EXPECT_EQ (row.operation (o.device), juce::String (row.expected).isNotEmpty()) << row.description << ": done, or refused";
        EXPECT_EQ (o.heard(), row.expected) << row.description;
    }
}

TEST (PanelOperations, ReadingsDecodeTheirRegisters)
{
    Opened o (4, [] (tavo::sim::SimulatedDevice& s)
    {
        setRegister (s, REG_ADAPTER_FLAGS, 0x80 | 0x10); // ADAT in, locking at step 3
        setRegister (s, REG_ROUTING_FLAGS, 0x04);
        // Bit 4 alone is set, so output 4 reads as muted and output 5 does not.
        setRegister (s, REG_OUT_MUTE, 0x10);
        // Codes are half-dB steps below 192, which is 0 dB: (172 - 192) * 5 = -100 tenths, or -10
        // dB.
        setRegister (s, REG_MONITOR_LEVEL, 172);
        setRegister (s, REG_RTA_SOURCE, 0x78); // a source pair from channel 24; bit 6 means nothing
    });
    ASSERT_TRUE (o.opened);
    // The analyser blocks are streamed, not read when the device opens: stored as if they came.
    for (auto [address, value] : { std::pair { REG_RTA_BANDS + 2, 0x34 }, { REG_RTA_BANDS + 3, 0x12 }, { 700 + 58, 0xFF }, { 700 + 59, 0x00 } })
        o.device.SetRegister (address, (uint8_t) value);
    const auto status = o.device.GetAdapterStatus();
    EXPECT_TRUE (status.adatIn);
    EXPECT_FALSE (status.locked);
    EXPECT_FALSE (status.outOfRange);
    EXPECT_EQ (status.lockProgress, 3);
    // The constructor's 0x05 has 1 in bits 1..0.
    EXPECT_EQ (o.device.GetDigitalInput(), 1);
    EXPECT_TRUE (o.device.GetSrcMode());
    EXPECT_FALSE (o.device.IsOpticalOutAdat());
    EXPECT_FALSE (o.device.GetSynchroLock());
    EXPECT_TRUE (o.device.HasPhonesOutput());
    EXPECT_TRUE (o.device.GetOutputMute (4));
    EXPECT_FALSE (o.device.GetOutputMute (5));
    EXPECT_EQ (o.device.GetAnalogVolume (4), -100);
    // A band takes two registers, low byte first. Band 1 of side 0 is therefore at offsets 2 and
    // 3, and band 29 of side 1 at 700 + 58 and 700 + 59. Band 30 is past the end and reads as 0.
    EXPECT_EQ (o.device.GetRtaBand (0, 1), 0x1234);
    EXPECT_EQ (o.device.GetRtaBand (1, 29), 0x00FF);
    EXPECT_EQ (o.device.GetRtaBand (1, 30), 0) << "no band 30";
    EXPECT_TRUE (o.device.GetRtaSource().input);
    EXPECT_EQ (o.device.GetRtaSource().leftChannel, 24);
    EXPECT_TRUE (o.device.OffersSwapAB());
    EXPECT_TRUE (o.device.IsCurrentTavo());
}

TEST (PanelOperations, OnlyACurrentConverterWithBothGroupsOffersSwapAB)
{
    // Groups is the raw REG_OUTPUT_GROUPS value, and both low bits have to be set: 1 and 2 each
    // fail on board 4, while 3 fails on board 3.
    struct Case
    {
        int board, groups;
        bool offered;
    };
    for (const auto& c : { Case { 4, 3, true }, Case { 4, 1, false }, Case { 4, 2, false }, Case { 3, 3, false } })
    {
        // Replaces the default of 3 for the output groups before the device opens.
        Opened o (c.board, [&c] (tavo::sim::SimulatedDevice& s) { setRegister (s, REG_OUTPUT_GROUPS, c.groups); });
        EXPECT_EQ (o.device.OffersSwapAB(), c.offered) << "board " << c.board << ", groups " << c.groups;
    }
}
