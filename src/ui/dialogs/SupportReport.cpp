#include "ui/dialogs/SupportReport.h"

#include "devices/links/pcie/CMidiHal.h"
#include "devices/links/pcie/PcieCard.h"
#include "devices/protocol/CardCodes.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "devices/protocol/RegisterMap.h"

namespace
{
constexpr int rowStep = 22;

/** The identity of one listed entry: a connected device, or the record remembered for it. */
struct Entry
{
    CMidiDevice* device = nullptr;
    int model = 0, board = 0, firmwareMajor = 0, firmwareMinor = 0;
    juce::uint16 firmwareDate = 0;
    juce::uint32 serial = tavo::noSerial;
    int xbayKind = 0;
    juce::uint32 xbaySerial = tavo::noSerial;
    juce::uint16 xbayVersion = 0;
    juce::uint8 xbayBoard = 0;
    int linkType = 0;

    static Entry of (CMidiDevice& d)
    {
        Entry e;
        e.device = &d;
        e.model = d.GetModel();
        e.board = d.GetBoardRevision();
        e.firmwareMajor = d.GetFirmwareMajor();
        e.firmwareMinor = d.GetFirmwareMinor();
        e.firmwareDate = d.GetFirmwareDate();
        e.serial = d.GetSerial();
        e.xbayKind = d.GetXBayKind();
        e.xbaySerial = d.GetXBaySerial();
        e.xbayVersion = d.GetXBayVersion();
        e.xbayBoard = d.GetXBayBoard();
        e.linkType = d.GetLink() != nullptr ? d.GetLink()->GetInterfaceType() : 0;
        return e;
    }

    static Entry of (const ConnectionRecord& r)
    {
        Entry e;
        e.model = r.deviceId;
        e.board = r.pcbRev;
        e.firmwareMajor = tavo::versionMajor (r.fwRev);
        e.firmwareMinor = tavo::versionMinor (r.fwRev);
        e.firmwareDate = r.appDate;
        e.serial = (juce::uint32) r.serialNumber;
        e.xbayKind = r.xbayId == tavo::xbayMadiOther ? int (tavo::xbayMadi) : int (r.xbayId);
        e.xbaySerial = (juce::uint32) r.xbaySerialNumber;
        e.xbayVersion = r.xbayFwRev;
        e.xbayBoard = r.xbayPcbRev;
        e.linkType = tavo::isThunderboltCard (r.xbayId) ? CMidiInterface::interfacePcie
                   : r.xbayId == tavo::xbayDante                                              ? CMidiInterface::interfaceDante
                   : r.xbayId == tavo::xbayUsb                                                ? CMidiInterface::interfaceMidi
                                                                                              : 0;
        return e;
    }
};

/** The driver card behind a device on the PCIe/Thunderbolt link: the first card, or the one of
    the device's own connection. */
tavo::PcieCard cardOf (CMidiDevice& device, bool firstCard)
{
    return tavo::PcieCard::of (device.GetLink(), firstCard ? 0 : device.GetConnectionIndex());
}

/** A control of the card's line; 0 when it cannot be read. */
juce::uint32 controlOf (const tavo::PcieCard& card, int number)
{
    juce::uint32 value = 0;
    return card.read (number, value) ? value : 0;
}

juce::String revisionText (int board)
{
    return board == 0 ? juce::String (" Rev: NC") : " Rev: " + juce::String::charToString ((juce::juce_wchar) (board + 0x40));
}

class Composer
{
public:
    explicit Composer (SupportReport& r) : out (r) {}

    void line (const juce::String& text, int y, const char* after = "\n")
    {
        out.report << text << after;
        out.rows.push_back ({ text, y });
    }

    void entry (const Entry& e, int number, int count, int& y)
    {
        if (e.model != tavo::modelTavo)
            return;

        juce::String a;
        if (count > 1)
            a << number << ": ";
        a << "Tavo";
        if (e.board >= 4)
            a << " 2";
        if (e.serial != tavo::noSerial)
            a << " Serial Number: " << tavo::serialDigits (e.serial);
        a << revisionText (e.board);
        line (a, y);
        y += rowStep;

        juce::String b = juce::String::formatted ("Firmware Version: %d.%d", e.firmwareMajor, e.firmwareMinor);
        if (e.firmwareDate != 0)
            b << "  " << tavo::dateCodeText (e.firmwareDate);
        line (b, y, "\n\n");
        y += rowStep;

        if (e.xbayKind == 0)
            return;

        juce::String c = tavo::modelName (e.xbayKind);
        if (const auto serial = tavo::serialText (e.xbaySerial); serial.isNotEmpty())
            c << " Serial Number: " << serial;
        c << revisionText (e.xbayBoard);
        line (c, y);
        y += rowStep;

        int major = tavo::versionMajor (e.xbayVersion), minor = tavo::versionMinor (e.xbayVersion);
        const bool thunderbolt = tavo::isThunderboltCard (e.xbayKind);
        if (e.device != nullptr && thunderbolt && e.linkType == CMidiInterface::interfacePcie)
        {
            const auto firmware = tavo::cardFirmwareOf (controlOf (cardOf (*e.device, false), CMixerAPI::controlFirmware));
            major = (int) firmware.major;
            minor = (int) firmware.minor;
        }
        juce::String d = juce::String::formatted (" Firmware Version: %d", major);
        if (thunderbolt || e.xbayKind == tavo::xbayDante)
            d << "." << minor;
        line (d, y, "\n\n");
        y += rowStep;
    }

private:
    SupportReport& out;
};
} // namespace

SupportReport SupportReport::compose (const SupportFacts& facts)
{
    SupportReport r;
    Composer compose (r);

    r.report << "**********\n"
             << ">>> PLEASE DO NOT EDIT ANY TEXT IN THIS BLOCK!\n"
             << "Time and Date: " << facts.now.toString (true, true, true, false) << "\n";
    compose.line (facts.applicationName + " Version: " + facts.applicationVersion, 10);
    compose.line ("Build Date: " + facts.buildDate, 32, "\n\n");

    int y = 68;
    const int count = facts.devices.empty() ? facts.numConnections : (int) facts.devices.size();

    for (int i = 0; i < count && i < (int) facts.devices.size(); ++i)
    {
        auto* device = facts.devices[(size_t) i];
        if (device == nullptr)
            continue;
        const auto firstCard = cardOf (*device, true);
        if (firstCard.mixer == nullptr)
            continue; // not on the PCIe/Thunderbolt link
        compose.line ("Driver Version: " + CMidiHal::driverVersionText (controlOf (firstCard, CMixerAPI::controlDriverVersion)), 68);
        compose.line ("Driver Date: " + tavo::dateCodeText ((juce::uint16) controlOf (firstCard, CMixerAPI::controlDriverDate)), 90);
        y = 126;
        break;
    }

    r.entryCount = count;

    for (int i = 0; i < count; ++i)
    {
        auto* device = i < (int) facts.devices.size() ? facts.devices[(size_t) i] : nullptr;
        if (device != nullptr)
            compose.entry (Entry::of (*device), i + 1, count, y);
        else if (i < maxConnectionRecords)
        {
            r.report << "*** Not Connected ***\n\n";
            compose.entry (Entry::of (facts.connections[(size_t) i]), i + 1, count, y);
        }
        y += 14;
    }

    r.rows.push_back ({ noticeLine, y });
    y += rowStep;

    r.report << facts.computerDescription
             << ">>> PLEASE DO NOT EDIT ANY TEXT IN THIS BLOCK!\n"
             << "**********\n";
    r.nextY = y;
    return r;
}
