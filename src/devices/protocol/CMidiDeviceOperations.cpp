/*
 * Implements the clock, sample rate, trim and routing operations on top of the register image. A
 * setter finds the register, folds the new value into the byte the image holds, and passes it to
 * SetRegister. Bytes are shared between settings, so the neighbouring bits have to come from the
 * image each time. The sample rate is the exception: with a USB card it goes through the driver
 * and only the image is updated.
 */
#include "devices/protocol/CMidiDevice.h"

#include "devices/protocol/ClockCodes.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterAddresses.h"
#include "devices/protocol/RegisterMap.h"
#include "devices/protocol/TrimCodes.h"

using namespace tavo;

int CMidiDevice::GetClockSource() const
{
    if (GetModel() != modelTavo)
        return noClockIndex;
    return clockIndexForCode (clockCodeOf (image[REG_CLOCK]));
}

// SetClockSource does not consult this; it applies its own refusals.
bool CMidiDevice::OffersClockSource (int index) const
{
    constexpr int xbaySource = 4;
    if (index == xbaySource)
        return GetXBayKind() == xbayDante;
    return index >= 0 && index < numClockSources;
}

bool CMidiDevice::SetClockSource (int index)
{
    if (HasUsbCard() || clockFixedByCard (image[REG_XBAY_STATUS]))
        return false;

    // For those devices the index is not looked at, so any index leads to the same write.
    uint8_t code = 7; // devices other than a Tavo take only this code
    if (GetModel() == modelTavo)
    {
        code = clockCodeForIndex (index);
        if (code == noClockCode)
            return false;
    }
    // REG_CLOCK also holds the rate and SynchroLock, which withClockCode has to carry over from
    // the current byte.
    return SetRegister (REG_CLOCK, withClockCode (image[REG_CLOCK], code));
}

int CMidiDevice::GetSampleRate()
{
    if (HasUsbCard() && usb != nullptr && usb->HasOpenDevice())
    {
        uint32_t hz = 0;
        // A driver that cannot tell leaves the register's value standing rather than claiming 44.1 kHz.
        if (usb->GetCurrentSampleRate (hz) == TusbAudio::statusOk)
            return rateIndexForSampleRate (hz);
    }
    return rateIndexOf (image[REG_CLOCK]);
}

bool CMidiDevice::SetSampleRate (int index)
{
    // A rate of 0 Hz marks an index that has no rate, and both branches below refuse it.
    const auto hz = sampleRateForIndex (index);

    if (HasUsbCard())
    {
        // The USB driver owns the rate: only the image follows, no register is written. A dry
        // run leaves the driver alone.
        if (usb == nullptr || ! usb->HasOpenDevice() || hz == 0 || (! IsDryRun() && usb->SetSampleRate (hz) != TusbAudio::statusOk))
            return false;
        // Reached only once the driver has taken the rate, or in a dry run, so a rate the driver
        // refuses never shows in the image.
        StoreRegister (REG_CLOCK, withRateIndex (image[REG_CLOCK], index));
        return true;
    }

    if (clockFixedByCard (image[REG_XBAY_STATUS]) || hz == 0)
        return false;
    return SetRegister (REG_CLOCK, withRateIndex (image[REG_CLOCK], index));
}

int CMidiDevice::GetLineTrim (int which) const
{
    if (GetModel() != modelTavo)
        return 0;
    if (which == 0)
        return lineInTrimIndex (image[REG_TRIM]);
    if (which == 1)
        return lineOutTrimIndex (image[REG_TRIM]);
    return 0;
}

bool CMidiDevice::SetLineTrim (int which, int index)
{
    // Both trims share this byte, so the new one is folded into the current value. For another
    // model, or a which other than 0 or 1, the byte is passed on unchanged.
    uint8_t value = image[REG_TRIM];
    if (GetModel() == modelTavo)
    {
        if (which == 0)
            value = withLineInTrim (value, index);
        else if (which == 1)
            value = withLineOutTrim (value, index);
    }
    return SetRegister (REG_TRIM, value);
}

uint32_t CMidiDevice::GetMeasuredRate (int input) const
{
    return measuredRateHz (word16 (image[REG_RATE_CODES], image[REG_RATE_CODES + 1]), input);
}

// Shared by the mute, dim and group setters, whose registers hold one flag per bit. The check
// comes before the image is indexed, since noRegister is not an address. With 0x05 in the image,
// switching on mask 0x02 sends 0x07 and leaves the other flags alone.
bool CMidiDevice::setBit (uint16_t address, uint8_t mask, bool on)
{
    if (address == noRegister || mask == 0)
        return false;
    return SetRegister (address, withBits (image[address], mask, on));
}

bool CMidiDevice::SetMixGain (int output, int source, int tenths)
{
    const auto address = mixVolumeAddress (output, source);
    // The order matters: && keeps a crosspoint without a register from reaching SetRegister. Gains
    // are in tenths of a dB, so -60 asks for -6.0 dB.
    return address != noRegister && SetRegister (address, mixGainCode (tenths));
}

bool CMidiDevice::SetMixMute (int output, int source, bool on)
{
    const auto bit = mixMuteBit (output, source);
    return setBit (bit.address, bit.mask, on);
}

bool CMidiDevice::SetOutputVolume (int channel, int tenths)
{
    const auto address = outputVolumeAddress (channel);
    // Output volumes have their own conversion because they end at 0 dB, while a crosspoint can go
    // up to +12.0 dB.
    return address != noRegister && SetRegister (address, outputVolumeCode (tenths));
}

bool CMidiDevice::SetAnalogVolume (int channel, int tenths)
{
    const auto address = analogLevelAddress (channel);
    return address != noRegister && SetRegister (address, analogLevelCode (tenths));
}

bool CMidiDevice::SetOutputMute (int channel, bool on)
{
    const auto bit = outputMuteBit (channel);
    return setBit (bit.address, bit.mask, on);
}

bool CMidiDevice::SetOutputDim (int channel, bool on)
{
    const auto bit = outputDimBit (channel);
    return setBit (bit.address, bit.mask, on);
}

bool CMidiDevice::SetOutputGroup (int group, int pair, bool on)
{
    // The pair wraps modulo 8, so pair 9 addresses the same bit as pair 1 and is not refused.
    const auto bit = outputGroupBit (group, pair);
    return setBit (bit.address, bit.mask, on);
}
