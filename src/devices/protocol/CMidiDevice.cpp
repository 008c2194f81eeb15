/*
 * Brings a converter online, takes it down again, and derives its identity and display name from
 * the register image. Opening reads the identity block first, because the model, the long
 * addressing support and the card kind that steer the remaining steps are decoded from it. The
 * identity getters keep no copies, so they follow whatever the image holds. Closing runs the other
 * way: the host mode is written while the link is still attached, then the connection is stopped
 * and the link let go.
 */
#include "devices/protocol/CMidiDevice.h"

#include "devices/protocol/CardNumberSource.h"
#include "devices/protocol/DeviceIdentity.h"
#include "devices/protocol/RegisterMap.h"
#include "platform/MillisecondClock.h"

CMidiDevice::CMidiDevice() = default;

CMidiDevice::~CMidiDevice()
{
    // The model comes from the image, so a device whose identity was never read as a Tavo gets no
    // host mode write.
    if (GetModel() == tavo::modelTavo)
    {
        image[REG_HOST_MODE] = tavo::hostModeDetached;
        WriteRegister (REG_HOST_MODE, tavo::hostModeDetached);
    }
    if (link != nullptr)
        link->Stop (connectionIndex);
    DetachLink();
    usb.reset();
}

bool CMidiDevice::Open (CMidiInterface* newLink, uint16_t index)
{
    AttachLink (newLink, index);
    if (link != nullptr)
        link->Start (index);
    SetLastReceiveTime (tavo::millisecondCounter());

    // The identity answer alone decides whether opening succeeds; later reads may go unanswered
    // and Open still returns true.
    if (! WaitForResponse (tavo::identityBlock.first, tavo::identityBlock.last))
    {
        AttachLink (nullptr, 0);
        return false;
    }

    // Other models are finished here: no host mode, status read, long addressing or USB driver, so
    // usb stays null for them.
    if (GetModel() != tavo::modelTavo)
        return true;

    SetHostMode (tavo::hostModeDetached);
    // A silent status block only causes the mixer read below to be skipped, which spares another
    // wait on a device that is not answering.
    const bool answering = WaitForResponse (tavo::statusBlock.first, tavo::statusBlock.last);

    if (SupportsLongAddressing())
    {
        SetLongAddressing (true);
        SetLastReceiveTime (tavo::millisecondCounter());
        if (answering)
            ReadBlocks (tavo::mixerBlocks);
    }

    if (image[REG_XBAY_KIND] == tavo::xbayUsb)
    {
        usb = std::make_unique<CXCUSB>();
        usb->Open (index);
    }
    return true;
}

bool CMidiDevice::RestoreDefaults()
{
    const bool sent = SendDeviceCommand (deviceCommandRestoreDefaults);
    constexpr tavo::RegisterBlock defaults[] = { tavo::fullStatusBlock, tavo::mixerBlocks[0], tavo::mixerBlocks[1], tavo::mixerBlocks[2] };
    // The read stands first because && would skip it after a failed send, and the image is to be
    // refreshed in either case.
    return ReadBlocks (defaults) && sent;
}

bool CMidiDevice::Poll (bool)
{
    // The argument is ignored. When no request is due, the result is true, so false comes only
    // from a request that failed.
    const int model = GetModel();
    if ((model == tavo::modelTavo || model == tavo::modelZenithN) && HasUsbCard()
        && tavo::millisecondCounter() - lastRequestTime > 3000)
        return RequestRegisters (tavo::identityBlock.first, tavo::identityBlock.last);
    return true;
}

int CMidiDevice::GetModel() const { return tavo::effectiveModel (image); }
int CMidiDevice::GetFirmwareMajor() const { return tavo::firmwareMajor (image); }
int CMidiDevice::GetFirmwareMinor() const { return tavo::firmwareMinor (image); }
int CMidiDevice::GetFirmwareVersion() const { return tavo::firmwareVersion (image); }
int CMidiDevice::GetBoardRevision() const { return tavo::boardRevision (image); }
bool CMidiDevice::SupportsLongAddressing() const { return tavo::supportsLongAddressing (image); }
bool CMidiDevice::SupportsExtendedMode() const { return tavo::supportsExtendedMode (image); }
uint32_t CMidiDevice::GetSerial() const { return tavo::deviceSerial (image); }
int CMidiDevice::GetXBayKind() const { return tavo::xbayKind (image); }
uint32_t CMidiDevice::GetXBaySerial() const { return tavo::xbaySerial (image); }
uint16_t CMidiDevice::GetXBayVersion() const { return tavo::xbayVersion (image); }
uint8_t CMidiDevice::GetXBayBoard() const { return tavo::xbayBoard (image); }
uint16_t CMidiDevice::GetFirmwareDate() const { return tavo::firmwareDateCode (image); }
bool CMidiDevice::HasUsbCard() const { return image[REG_XBAY_KIND] == tavo::xbayUsb; }

juce::String CMidiDevice::GetDisplayName (int* modelCode) const
{
    const int model = GetModel();
    if (modelCode != nullptr)
        *modelCode = model;

    const juce::String name = tavo::modelName (model);
    // Board revision 4 is where a Tavo becomes the current generation, shown as "Tavo 2".
    const juce::String middle = model == tavo::modelTavo && GetBoardRevision() >= 4 ? " 2" : "";

    juce::String suffix;
    switch (GetXBayKind())
    {
        case tavo::xbayThunderbolt: suffix = "-TB"; break;
        case tavo::xbayDante: suffix = "-Dante"; break;
        case tavo::xbayThunderbolt3: suffix = "-TB3"; break;
        case tavo::xbayUsb: suffix = "-USB"; break;
        // Without a card named above, the link's own connection name serves as the suffix; if
        // there is no link or it gives no name, the suffix stays empty.
        default:
            if (link != nullptr)
            {
                char connectionName[256] {};
                if (link->GetConnectionName (connectionIndex, connectionName, (int) sizeof (connectionName)))
                    suffix = juce::String (connectionName).substring (0, 255);
            }
            break;
    }

    if (link == nullptr || link->GetNumberOfConnections() < 2)
        return (name + middle + suffix).substring (0, 255);

    // Connection indexes count from 0 and the label from 1, so index 1 shows as "2: ". A PCIe link
    // that can tell card numbers supplies its own number; if the cast fails, the connection index
    // stands.
    int number = connectionIndex;
    if (link->GetInterfaceType() == CMidiInterface::interfacePcie)
        if (auto* cards = dynamic_cast<tavo::CardNumberSource*> (link))
            number = cards->GetCardNumber (connectionIndex);
    return (juce::String (number + 1) + ": " + name + middle + suffix).substring (0, 255);
}
