/*
 * Backs the adapter panel, the analyser page and the hardware menu with getters that decode single
 * image bytes and setters that write whole bytes through SetRegister. The digital input,
 * sample-rate converter and optical output settings share REG_DIGITAL_IO, so their setters rebuild
 * that byte from the image and send it through SetDigitalIo. Swapping A and B is the one operation
 * here that takes several writes.
 */
#include "devices/protocol/CMidiDevice.h"

#include "devices/protocol/AdapterCodes.h"
#include "devices/protocol/AnalyserCodes.h"
#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/DeviceIdentity.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterAddresses.h"
#include "devices/protocol/RegisterMap.h"

// The operations behind the adapter panel, the analyser page and the hardware menu.
using namespace tavo;

bool CMidiDevice::IsTavo() const { return GetModel() == modelTavo; }

bool CMidiDevice::IsCurrentTavo() const { return isCurrentTavo (image); }

bool CMidiDevice::SetHostMode (uint8_t mode) { return SetRegister (REG_HOST_MODE, mode); }

bool CMidiDevice::GetSynchroLock() const { return synchroLockOf (image[REG_CLOCK]); }

// On a current Tavo, a request for off still returns the result of the write, so true does not
// mean the lock went off; GetSynchroLock tells the state.
bool CMidiDevice::SetSynchroLock (bool on)
{
    if (HasUsbCard() || clockFixedByCard (image[REG_XBAY_STATUS]))
        return false;
    // The current Tavo always runs with SynchroLock: turning it off writes it on.
    return SetRegister (REG_CLOCK, withSynchroLock (image[REG_CLOCK], on || IsCurrentTavo()));
}

// Flags of 0x24 have bits 5 and 2 set: the highest one gives lock progress 4, and locked is false
// because bit 0 is clear.
AdapterStatus CMidiDevice::GetAdapterStatus() const { return adapterStatusOf (image[REG_ADAPTER_FLAGS]); }

uint8_t CMidiDevice::GetDigitalIo() const { return image[REG_DIGITAL_IO]; }

// The byte goes out as given, with no check of the reserved bits or the optical input rule. A
// caller with a value from outside should pass it through acceptedDigitalIo first.
bool CMidiDevice::SetDigitalIo (uint8_t io) { return SetRegister (REG_DIGITAL_IO, io); }

int CMidiDevice::GetDigitalInput() const { return digitalInputOf (image[REG_DIGITAL_IO]); }

bool CMidiDevice::IsDigitalInputAvailable (int input) const
{
    // The panel's rule, which scenes follow too: an input that exists, and not the optical input
    // while it carries ADAT.
    return isSelectableDigitalIn (input, GetAdapterStatus().adatIn);
}

bool CMidiDevice::SetDigitalInput (int input)
{
    // The check must come first, as withDigitalInput keeps only two bits: input 4 would otherwise
    // turn into 0 and select AES.
    return IsDigitalInputAvailable (input) && SetDigitalIo (withDigitalInput (image[REG_DIGITAL_IO], input));
}

bool CMidiDevice::GetSrcMode() const { return srcModeOf (image[REG_DIGITAL_IO]); }

bool CMidiDevice::SetSrcMode (bool on) { return SetDigitalIo (withSrcMode (image[REG_DIGITAL_IO], on)); }

bool CMidiDevice::IsOpticalOutAdat() const { return opticalOutIsAdat (image[REG_DIGITAL_IO]); }

bool CMidiDevice::SetOpticalOutAdat (bool adat) { return SetDigitalIo (withOpticalOutAdat (image[REG_DIGITAL_IO], adat)); }

bool CMidiDevice::OffersSwapAB() const
{
    // The whole byte is compared, so one group alone, or any further bit set, withdraws the offer.
    return IsCurrentTavo() && image[REG_OUTPUT_GROUPS] == outputGroupsAB;
}

bool CMidiDevice::SetSwapAB (bool on)
{
    // Four writes, one bit each: the A pair and the B pair change sides in steps.
    bool sent = true;
    for (int bit = 0; bit < 4; ++bit)
    {
        // Bits 0 and 1 take the value of on, bits 2 and 3 its opposite. Switching on from 0x0C
        // goes through 0x0D, 0x0F and 0x0B to 0x03.
        const bool set = (bit < 2) == on;
        // Each pass reads the image again to build on the bit just written. SetRegister stands
        // before && so that a failed write does not stop the remaining ones.
        sent = SetRegister (REG_OUT_MUTE_HI, withBits (image[REG_OUT_MUTE_HI], (uint8_t) (1 << bit), set)) && sent;
    }
    return sent;
}

uint16_t CMidiDevice::GetRtaBand (int side, int band) const
{
    const auto address = rtaBandAddress (side, band);
    return address != noRegister ? word16 (image[address], image[address + 1]) : 0;
}

RtaSource CMidiDevice::GetRtaSource() const { return rtaSourceOf (image[REG_RTA_SOURCE]); }

// The channel is cut to five bits, so 32 would select channel 0. A mixer source with left channel
// 2 is sent as 0x22.
bool CMidiDevice::SetRtaSource (RtaSource source) { return SetRegister (REG_RTA_SOURCE, rtaSourceCode (source)); }

uint8_t CMidiDevice::GetOutputGroups() const { return image[REG_OUTPUT_GROUPS]; }

bool CMidiDevice::SetOutputGroups (uint8_t groups) { return SetRegister (REG_OUTPUT_GROUPS, groups); }

uint8_t CMidiDevice::GetFilters() const { return image[REG_FILTERS]; }

// Replaces the whole filter byte; to change one filter, start from the byte GetFilters returns.
bool CMidiDevice::SetFilters (uint8_t filters) { return SetRegister (REG_FILTERS, filters); }
