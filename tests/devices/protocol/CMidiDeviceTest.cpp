#include "ScriptedDevice.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/CardNumberSource.h"
#include "devices/protocol/DeviceIdentity.h"
#include "devices/protocol/RegisterMap.h"
#include "platform/MillisecondClock.h"

#include <gtest/gtest.h>

namespace
{
using Read = ScriptedDevice::Read;
using Write = ScriptedDevice::Write;

/** The identity of a device: model, board revision and firmware major in their registers. */
void setIdentity (ScriptedDevice& d, int model, int board, int major, int xbay = 0)
{
    d.registers[REG_MODEL] = (uint8_t) model;
    d.registers[REG_FW_VERSION_HI] = (uint8_t) (board << 4);
    d.registers[REG_FW_VERSION_LO] = (uint8_t) major;
    d.registers[REG_XBAY_KIND] = (uint8_t) xbay;
}

struct Rig
{
    tavo::ManualClock clock { 1000, 1 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    InMemoryLink link { 1, CMidiInterface::interfaceMidi };
    ScriptedDevice device { link };
};
} // namespace

TEST (CMidiDevice, ATavoWithBoardRevision4ReadsItsMixerBlocksWithLongAddressing)
{
    Rig rig;
    setIdentity (rig.device, 49, 4, 3);
    rig.device.registers[REG_FW_DATE_LO] = 0x12;
    rig.device.registers[REG_FW_DATE_HI] = 0xE3;
    rig.device.registers[100] = 0x42;
    rig.device.registers[300] = 0x43;
    rig.device.registers[2047] = 0x44;
    rig.device.registers[REG_HOST_MODE] = 10;

    CMidiDevice device;
    ASSERT_TRUE (device.Open (&rig.link, 0));
    EXPECT_EQ (rig.link.getStartCount(), 1);
    EXPECT_EQ (rig.device.reads, (std::vector<Read> { { 1, 31, false }, { 32, 127, false }, { 256, 511, true }, { 512, 575, true }, { 1024, 2047, true } }));
    EXPECT_EQ (rig.device.writes, (std::vector<Write> { { REG_HOST_MODE, 0 } }));
    EXPECT_TRUE (device.GetLongAddressing());
    EXPECT_EQ (device.GetRegister (100), 0x42);
    EXPECT_EQ (device.GetRegister (300), 0x43);
    EXPECT_EQ (device.GetRegister (2047), 0x44);
    EXPECT_EQ (device.GetRegister (REG_HOST_MODE), 0);
    EXPECT_EQ (device.GetFirmwareDate(), 0xE312) << "board revision 4 reports its own date";
    EXPECT_EQ (device.GetFirmwareMajor(), 3);
    EXPECT_EQ (device.GetBoardRevision(), 4);
    EXPECT_TRUE (device.SupportsExtendedMode());
    EXPECT_EQ (device.GetUsbDriver(), nullptr);
}

TEST (CMidiDevice, OlderDevicesReadOnlyWhatTheirAddressingAllows)
{
    {
        Rig rig;
        setIdentity (rig.device, 49, 3, 5);
        rig.device.registers[300] = 0x43;
        CMidiDevice device;
        ASSERT_TRUE (device.Open (&rig.link, 0));
        EXPECT_EQ (rig.device.reads, (std::vector<Read> { { 1, 31, false }, { 32, 127, false } }));
        EXPECT_FALSE (device.GetLongAddressing());
        EXPECT_EQ (device.GetRegister (300), 0);
        EXPECT_EQ (device.GetFirmwareDate(), 0xCB0E) << "from the table for firmware 5";
    }
    {
        Rig rig;
        setIdentity (rig.device, 38, 0, 7);
        rig.device.registers[REG_MODEL_VARIANT] = 96;
        rig.device.registers[REG_SERIAL_0] = 3;
        rig.device.registers[REG_SERIAL_2] = 0x21;
        CMidiDevice device;
        ASSERT_TRUE (device.Open (&rig.link, 0));
        EXPECT_EQ (rig.device.reads, (std::vector<Read> { { 1, 31, false } })) << "only a Tavo reads on";
        EXPECT_TRUE (rig.device.writes.empty());
        EXPECT_EQ (device.GetModel(), 96);
        EXPECT_EQ (device.GetSerial() >> 24, 96u);
        EXPECT_EQ (device.GetDisplayName(), "Zenith(n)Memory") << "no card: the connection's name follows";
    }
}

TEST (CMidiDevice, OpenFailsAndStaysDetachedWhenTheIdentityGoesUnanswered)
{
    Rig rig;
    rig.device.silent = true;
    CMidiDevice device;
    EXPECT_FALSE (device.Open (&rig.link, 0));
    EXPECT_EQ (device.GetLink(), nullptr);
    EXPECT_EQ (rig.device.reads.size(), 1u);
}

TEST (CMidiDevice, ASerialOf255IsNoSerial)
{
    Rig rig;
    setIdentity (rig.device, 49, 4, 7);
    rig.device.registers[REG_SERIAL_0] = 255;
    rig.device.registers[REG_SERIAL_2] = 0x21;
    CMidiDevice device;
    ASSERT_TRUE (device.Open (&rig.link, 0));
    EXPECT_EQ (device.GetSerial(), tavo::noSerial);
    EXPECT_EQ (tavo::serialText (device.GetSerial()), "");
}

TEST (CMidiDevice, AUsbCardDeviceAsksForItsIdentityEveryThreeSeconds)
{
    Rig rig;
    setIdentity (rig.device, 49, 4, 7, tavo::xbayUsb);
    CMidiDevice device;
    ASSERT_TRUE (device.Open (&rig.link, 0));
    ASSERT_NE (device.GetUsbDriver(), nullptr) << "created even though no driver library loads";
    EXPECT_FALSE (device.GetUsbDriver()->HasOpenDevice());
    EXPECT_EQ (device.GetDisplayName(), "Tavo 2-USB");

    rig.clock.setStepPerReading (0);
    const auto readsBefore = rig.device.reads.size();
    EXPECT_TRUE (device.Poll (false));
    EXPECT_EQ (rig.device.reads.size(), readsBefore) << "a request was sent moments ago";

    rig.clock.advance (3001);
    EXPECT_TRUE (device.Poll (false));
    ASSERT_EQ (rig.device.reads.size(), readsBefore + 1);
    EXPECT_EQ (rig.device.reads.back(), (Read { 1, 31, false }));
    EXPECT_TRUE (device.Poll (true));
    EXPECT_EQ (rig.device.reads.size(), readsBefore + 1);

    // A device without the USB card is never polled.
    Rig plain;
    setIdentity (plain.device, 49, 4, 7, tavo::xbayThunderbolt);
    CMidiDevice other;
    ASSERT_TRUE (other.Open (&plain.link, 0));
    plain.clock.advance (10000);
    const auto plainReads = plain.device.reads.size();
    EXPECT_TRUE (other.Poll (false));
    EXPECT_EQ (plain.device.reads.size(), plainReads);
}

TEST (CMidiDevice, DestroyingATavoWritesHostMode0AndStopsTheConnection)
{
    Rig rig;
    setIdentity (rig.device, 49, 4, 7);
    rig.device.registers[REG_HOST_MODE] = 10;
    {
        CMidiDevice device;
        ASSERT_TRUE (device.Open (&rig.link, 0));
        rig.device.registers[REG_HOST_MODE] = 10;
        rig.device.writes.clear();
    }
    EXPECT_EQ (rig.device.writes, (std::vector<Write> { { REG_HOST_MODE, 0 } }));
    EXPECT_EQ (rig.device.registers[REG_HOST_MODE], 0);
    EXPECT_EQ (rig.link.getStopCount(), 1);

    Rig zenith;
    setIdentity (zenith.device, 38, 0, 7);
    {
        CMidiDevice device;
        ASSERT_TRUE (device.Open (&zenith.link, 0));
    }
    EXPECT_TRUE (zenith.device.writes.empty());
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
} // namespace

TEST (CMidiDevice, DisplayNamesCarryANumberOnlyOnLinksWithSeveralConnections)
{
    struct Row
    {
        const char* expected;
        int model, board, xbay, connections, interfaceType;
    };
    const Row rows[] = {
        { "Tavo 2-TB", 49, 4, tavo::xbayThunderbolt, 1, CMidiInterface::interfaceTcpip },
        { "2: Tavo 2-TB3", 49, 4, tavo::xbayThunderbolt3, 2, CMidiInterface::interfaceTcpip },
        { "2: Tavo-Dante", 49, 3, tavo::xbayDante, 2, CMidiInterface::interfaceDante },
        { "2: Zenith 8Memory", 39, 4, tavo::xbayMadi, 2, CMidiInterface::interfaceMidi },
        { "Unknown!Memory", 0, 0, 0, 1, CMidiInterface::interfaceMidi },
    };
    tavo::ManualClock clock { 1000, 1 };
    tavo::ScopedMillisecondClock scopedClock { clock };
    for (const auto& row : rows)
    {
        InMemoryLink link (row.connections, row.interfaceType);
        ScriptedDevice scripted (link, (uint16_t) (row.connections - 1));
        setIdentity (scripted, row.model, row.board, 7, row.xbay);
        CMidiDevice device;
        ASSERT_TRUE (device.Open (&link, (uint16_t) (row.connections - 1))) << row.expected;
        int code = 0;
        EXPECT_EQ (device.GetDisplayName (&code), row.expected);
        EXPECT_EQ (code, row.model) << row.expected;
    }

    CardLink cards;
    ScriptedDevice scripted (cards, 1);
    setIdentity (scripted, 49, 4, 7, tavo::xbayThunderbolt);
    CMidiDevice device;
    ASSERT_TRUE (device.Open (&cards, 1));
    EXPECT_EQ (device.GetDisplayName(), "6: Tavo 2-TB") << "a PCIe link numbers by driver card";
}
