/*
 * Checks what one buildDeviceList call does: which links are opened, which devices become active
 * and what reaches the host. A test puts simulated devices into the link factory, sets the link
 * mask on the fake host and scans. It then compares the manager's active list with the host's
 * connection records and the log, while the simulated devices' registers and wire records show
 * what they were sent.
 */
#include "ManagerFixture.h"

#include "support/LogCapture.h"

using simlinks::heardStarting;

TEST_F (ManagerFixture, TheLinkMaskOpensLinksInTheFixedOrderAndZeroMeansFourteen)
{
    struct Case
    {
        juce::uint8 mask;
        juce::StringArray links;
        juce::uint8 maskAfter;
    };
    // Read against the expected lists, bit 0x08 opens dante, 0x02 pcie, 0x04 midi and 0x10 tcpip,
    // and they open in that order, not by bit value. 14 is 0x0E, all four but tcpip; it replaces a
    // zero mask and is written back to the host. 0x12 is 0x10 + 0x02 and gives pcie, then tcpip.
    // 0x01 opens nothing and is kept as it is.
    const Case cases[] = {
        { 0, { "dante", "pcie", "midi" }, 14 },
        { 0x1E, { "dante", "pcie", "midi", "tcpip" }, 0x1E },
        { 0x12, { "pcie", "tcpip" }, 0x12 },
        { 0x01, {}, 0x01 },
    };

    for (const auto& c : cases)
    {
        // One manager and one factory serve all the cases, so the list must be emptied or it would
        // still hold the links of the case before.
        links.created.clear();
        host.mask = c.mask;
        host.address = "127.0.0.9";
        manager->buildDeviceList();
        EXPECT_EQ (links.created, c.links) << "mask " << (int) c.mask;
        EXPECT_EQ (host.mask, c.maskAfter) << "mask " << (int) c.mask;
        EXPECT_EQ (manager->getConnections()->getHal(), nullptr) << "a link without connections is closed again";
    }

    EXPECT_EQ (links.acceptedIds, (std::vector<uint16_t> { 0x31, 0x3114, 0x3116 }));
    EXPECT_EQ (links.tcpipAddress, "127.0.0.9");
    EXPECT_TRUE (active().empty());
    EXPECT_EQ (host.numConnections, -1) << "a scan that finds nothing leaves the records alone";
    EXPECT_TRUE (host.records.empty());
}

TEST_F (ManagerFixture, AScanOverEveryLinkListsTheDevicesInLinkOrderAndRecordsThem)
{
    LogCapture log;
    Identity ids[5];
    // Different unit numbers give the devices different serials, so a record that landed in the
    // wrong slot would not match.
    for (int i = 0; i < 5; ++i)
        ids[i].serial.unit = 100 + i;

    auto& onDante = makeDevice (ids[0]);
    auto& onPcie0 = makeDevice (ids[1]);
    auto& onPcie1 = makeDevice (ids[2]);
    auto& onMidi = makeDevice (ids[3]);
    auto& onTcpip = makeDevice (ids[4]);
    links.dante = { &onDante };
    links.pcie = { &onPcie0, &onPcie1 };
    links.midiPorts = { &onMidi };
    links.tcpip = { &onTcpip };
    host.mask = 0x1E;

    manager->buildDeviceList();

    ASSERT_EQ (active().size(), 5u);
    // Types 3, 1, 2 and 4 are dante, pcie, midi and tcpip in scan order. The connection index
    // restarts at 0 on each link, so the third device in the list, the second on PCIe, has index
    // 1.
    const int expectedTypes[] = { 3, 1, 1, 2, 4 };
    const int expectedIndexes[] = { 0, 0, 1, 0, 0 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (active()[(size_t) i]->GetLink()->GetInterfaceType(), expectedTypes[i]) << "device " << i;
        EXPECT_EQ (active()[(size_t) i]->GetConnectionIndex(), expectedIndexes[i]) << "device " << i;
        // Has to stop the test when the record is missing: operator[] on the map would insert an
        // empty record, and the checks below would read that one.
        ASSERT_EQ (host.records.count (i), 1u) << "record " << i;
        EXPECT_EQ (host.records[i].deviceId, 0x31);
        EXPECT_EQ (host.records[i].serialNumber, (juce::int32) active()[(size_t) i]->GetSerial()) << "record " << i;
        EXPECT_TRUE (log.contains ("Found nDevice [" + juce::String (i) + "] DeviceID [31] with XBay Device [00]")) << log.text();
    }
    EXPECT_NE (host.records[0].serialNumber, host.records[1].serialNumber);
    EXPECT_EQ (host.numConnections, 5);

    EXPECT_EQ (links.liveLink (CMidiInterface::interfaceMidi)->getDeviceName(), "Tavo");
    EXPECT_EQ (links.liveLink (CMidiInterface::interfaceTcpip)->getDeviceName(), "Tavo");

    for (auto* device : { &onDante, &onPcie0, &onPcie1, &onMidi, &onTcpip })
        EXPECT_EQ (heardStarting (*device, "write 27 = "), juce::StringArray ({ "write 27 = 0", "write 27 = 6" }))
            << "host mode 0 while opening, then the reporting mode";
}

TEST_F (ManagerFixture, DevicesThatAreNotConvertersOrDoNotAnswerKeepTheirPlaceInTheNumbering)
{
    LogCapture log;
    auto& danteSilent = makeDevice();
    auto& danteTavo = makeDevice();
    auto& pcieSilent = makeDevice();
    auto& pcieZenith = makeDevice (identity (38, 4, 7));
    auto& pcieTavo = makeDevice (identity (49, 4, 7, 0x14));
    tavo::sim::FaultOptions silent;
    silent.silent = true;
    danteSilent.setFaults (silent);
    pcieSilent.setFaults (silent);
    links.dante = { &danteSilent, &danteTavo };
    links.pcie = { &pcieSilent, &pcieZenith, &pcieTavo };
    // 0x0A is 0x08 + 0x02, dante and pcie. The numbering runs over both links: the answering Dante
    // device is 0, the silent PCIe device 1, the Zenith 2 and the last Tavo 3. That makes four
    // connections, but records only in slots 0 and 3.
    host.mask = 0x0A;

    manager->buildDeviceList();

    // A Dante device that cannot be opened is left out; on the driver link it stays listed.
    EXPECT_EQ (host.numConnections, 4);
    ASSERT_EQ (active().size(), 2u);
    EXPECT_EQ (active()[0]->GetLink()->GetInterfaceType(), CMidiInterface::interfaceDante);
    EXPECT_EQ (active()[1]->GetConnectionIndex(), 2);

    ASSERT_EQ (host.records.size(), 2u);
    EXPECT_EQ (host.records.count (0), 1u);
    ASSERT_EQ (host.records.count (3), 1u);
    EXPECT_EQ (host.records[3].xbayId, 0x14);
    EXPECT_TRUE (log.contains ("Found nDevice [3] DeviceID [31] with XBay Device [14]")) << log.text();
    EXPECT_FALSE (log.contains ("Found nDevice [1]"));
    EXPECT_FALSE (log.contains ("Found nDevice [2]"));

    EXPECT_TRUE (heardStarting (pcieZenith, "write 27 = ").isEmpty()) << "a device that is not a converter is left alone";

    // Only active devices are serviced: the silent ones never cost the others their place.
    tick (250);
    EXPECT_EQ (active().size(), 2u);
    EXPECT_FALSE (log.contains ("Service Failed"));
}

TEST_F (ManagerFixture, TheReportingModeFollowsTheGenerationAndTheShownPage)
{
    struct Case
    {
        int board, firmwareMajor;
        bool analyserPage;
        int expected;
    };
    // Board 4 or firmware 7 is enough for mode 6, or mode 10 with the analyser page. Board 3 with
    // firmware 6 gets mode 1 on either page. The last two rows combine a low board with firmware
    // 7, so the firmware alone must decide there.
    const Case cases[] = {
        { 3, 6, false, 1 }, { 3, 6, true, 1 }, { 4, 6, false, 6 },
        { 4, 6, true, 10 }, { 3, 7, false, 6 }, { 0, 7, true, 10 },
    };

    host.mask = 0x04;
    for (const auto& c : cases)
    {
        // The old manager has to be gone before its links are changed. The assignment further down
        // would not do that by itself, because make_unique builds the new manager before the old
        // one is destroyed.
        manager.reset();
        auto& device = makeDevice (identity (49, c.board, c.firmwareMajor));
        links.midiPorts = { &device };
        host.analyserPage = c.analyserPage;
        manager = std::make_unique<DeviceManager> (links, host);

        manager->buildDeviceList();

        const auto where = "board " + std::to_string (c.board) + ", firmware " + std::to_string (c.firmwareMajor)
                           + (c.analyserPage ? ", analyser page" : "");
        ASSERT_EQ (active().size(), 1u) << where;
        EXPECT_EQ (device.getRegister (27), c.expected) << where;
        EXPECT_EQ (active()[0]->GetRegister (27), c.expected) << where;
    }
}

TEST_F (ManagerFixture, TheConnectionRecordIsTakenFromTheIdentityRegisters)
{
    struct Case
    {
        int xbayKind, recorded;
        const char* logged;
    };
    // Kind 0x17 is recorded and logged as 0x13. The other kinds pass through unchanged, and 0 is
    // logged with two digits.
    const Case cases[] = { { 0x17, 0x13, "13" }, { 0x14, 0x14, "14" }, { 0x15, 0x15, "15" }, { 0, 0, "00" } };

    host.mask = 0x04;
    for (const auto& c : cases)
    {
        LogCapture log;
        manager.reset();
        auto id = identity (49, 4, 7, c.xbayKind);
        id.firmwareMinor = 9;
        id.xbayVersion = 3;
        id.xbayVersionLo = 17;
        id.xbayBoard = 2;
        id.xbaySerial = { 21, 5, 77 };
        auto& device = makeDevice (id);
        links.midiPorts = { &device };
        manager = std::make_unique<DeviceManager> (links, host);

        manager->buildDeviceList();

        ASSERT_EQ (active().size(), 1u);
        const auto& r = host.records[0];
        EXPECT_EQ (r.xbayId, c.recorded) << "kind " << c.xbayKind;
        EXPECT_TRUE (log.contains (juce::String ("Found nDevice [0] DeviceID [31] with XBay Device [") + c.logged + "]"))
            << log.text();
        EXPECT_EQ (r.deviceId, 0x31);
        EXPECT_EQ (r.pcbRev, 4);
        EXPECT_EQ (r.fwRev, 0x0709) << "major in the high byte, minor in the low byte";
        EXPECT_EQ (r.xbayPcbRev, 2);
        EXPECT_EQ (r.xbayFwRev, 3 * 256 + 17);
        EXPECT_EQ (r.xbaySerialNumber, (juce::int32) active()[0]->GetXBaySerial());
        EXPECT_EQ (r.appDate, active()[0]->GetFirmwareDate());
        EXPECT_NE (r.appDate, 0);
    }
}

TEST_F (ManagerFixture, ANinthDeviceIsServicedButGetsNoRecord)
{
    LogCapture log;
    for (int i = 0; i < 9; ++i)
        links.pcie.push_back (&makeDevice());
    host.mask = 0x02;

    manager->buildDeviceList();

    EXPECT_EQ (active().size(), 9u);
    // The count and the records stop at 8, slots 0 to 7, while the ninth device at index 8 is
    // still active and is given its reporting mode.
    EXPECT_EQ (host.numConnections, 8);
    EXPECT_EQ (host.records.size(), 8u);
    EXPECT_EQ (host.records.count (8), 0u);
    EXPECT_FALSE (log.contains ("Found nDevice [8]"));
    EXPECT_EQ (simulated[8]->getRegister (27), 6);
}
