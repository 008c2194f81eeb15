#include "devices/manager/DeviceIdentityRecord.h"

#include "devices/protocol/CMidiDevice.h"

ConnectionRecord makeConnectionRecord (CMidiDevice& device)
{
    const auto r = [&device] (int address) { return (int) device.GetRegister (address); };
    const int w = r (11) * 256 + r (10);

    ConnectionRecord record;
    record.deviceId = 0x31;
    record.serialNumber = (juce::int32) device.GetSerial();
    record.pcbRev = (juce::uint8) (w >> 12);
    record.fwRev = (juce::uint16) ((w & 0x3F) * 256 + ((w >> 6) & 0x3F));
    record.xbayId = (juce::uint8) (r (16) == 0x17 ? 0x13 : r (16));
    record.xbayPcbRev = (juce::uint8) r (18);
    record.xbayFwRev = (juce::uint16) (r (17) * 256 + r (20));
    record.xbaySerialNumber = (juce::int32) device.GetXBaySerial();
    record.appDate = device.GetFirmwareDate();
    return record;
}

bool isCurrentGeneration (CMidiDevice& device)
{
    return device.GetRegister (11) >= 0x40 || (device.GetRegister (10) & 0x3F) >= 7;
}

juce::uint8 reportingModeFor (CMidiDevice& device, bool showingAnalyserPage)
{
    if (! isCurrentGeneration (device))
        return 1;
    return showingAnalyserPage ? 10 : 6;
}
