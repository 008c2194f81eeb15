/*
 * Fills the record remembered for a connection from the device's own values, and chooses the host
 * mode a device is given when it is set up.
 */
#include "devices/manager/DeviceIdentityRecord.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterMap.h"

ConnectionRecord makeConnectionRecord (CMidiDevice& device)
{
    ConnectionRecord record;
    // The id is a constant and not read from the device, so the caller has to check the kind of
    // device first, as DeviceManager does with IsTavo.
    record.deviceId = tavo::modelTavo;
    record.serialNumber = (juce::int32) device.GetSerial();
    record.pcbRev = (juce::uint8) device.GetBoardRevision();
    record.fwRev = (juce::uint16) device.GetFirmwareVersion();
    record.xbayId = (juce::uint8) device.GetXBayKind();
    record.xbayPcbRev = device.GetXBayBoard();
    record.xbayFwRev = device.GetXBayVersion();
    record.xbaySerialNumber = (juce::int32) device.GetXBaySerial();
    record.appDate = device.GetFirmwareDate();
    return record;
}

juce::uint8 reportingModeFor (CMidiDevice& device, bool showingAnalyserPage)
{
    // Without the extended mode the page shown makes no difference.
    if (! device.SupportsExtendedMode())
        return tavo::hostModeAttached;
    return showingAnalyserPage ? tavo::hostModeFirstView : tavo::hostModeSecondView;
}
