/*
 * Decodes mixer, output, group and meter settings from the register image, so a call sends nothing
 * and reports what was last stored there. The getters that take an index first turn it into a
 * register address, or an address with a bit mask, through helpers. Where the helper finds no
 * register, they return a quiet default instead of indexing the image: the off level, false or a
 * zero meter. The other getters test fixed registers for model, firmware and feature flags.
 */
#include "devices/protocol/CMidiDevice.h"

#include "devices/protocol/AdapterCodes.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterAddresses.h"

using namespace tavo;

namespace
{
constexpr uint8_t groupsFromBoard = 4;
constexpr uint8_t usb16ChannelsBit = 0x08;    // REG_STATUS_5
constexpr uint8_t outputMetersOffBit = 0x80;  // REG_ROUTING_FLAGS
} // namespace

int CMidiDevice::GetMixGain (int output, int source) const
{
    const auto address = mixVolumeAddress (output, source);
    return address == noRegister ? levelOffTenths : mixGainTenths (image[address]);
}

bool CMidiDevice::GetMixMute (int output, int source) const
{
    const auto bit = mixMuteBit (output, source);
    return bit.isValid() && (image[bit.address] & bit.mask) != 0;
}

int CMidiDevice::GetOutputVolume (int channel) const
{
    const auto address = outputVolumeAddress (channel);
    return address == noRegister ? levelOffTenths : outputVolumeTenths (image[address]);
}

int CMidiDevice::GetAnalogVolume (int channel) const
{
    const auto address = analogLevelAddress (channel);
    return address == noRegister ? levelOffTenths : analogLevelReadTenths (image[address]);
}

bool CMidiDevice::GetOutputMute (int channel) const
{
    const auto bit = outputMuteBit (channel);
    return bit.isValid() && (image[bit.address] & bit.mask) != 0;
}

bool CMidiDevice::GetOutputDim (int channel) const
{
    const auto bit = outputDimBit (channel);
    return bit.isValid() && (image[bit.address] & bit.mask) != 0;
}

bool CMidiDevice::GetOutputGroup (int group, int pair) const
{
    const auto bit = outputGroupBit (group, pair);
    return bit.isValid() && (image[bit.address] & bit.mask) != 0;
}

bool CMidiDevice::SupportsOutputGroups() const
{
    // Only the high four bits of the firmware byte count: 0x40 gives 4 and passes, 0x3F gives 3
    // and fails.
    return image[REG_MODEL] == modelTavo && (image[REG_FW_VERSION_HI] >> 4) >= groupsFromBoard;
}

int CMidiDevice::GetOutputGroupEnables() const
{
    // Keeps the low two bits, so a register byte of 0x07 yields 3; a unit without groups yields 0
    // whatever the byte holds.
    return SupportsOutputGroups() ? (image[REG_OUTPUT_GROUPS] & 3) : 0;
}

bool CMidiDevice::HasPhonesOutput() const { return (image[REG_ROUTING_FLAGS] & routingPhonesPresent) != 0; }
bool CMidiDevice::HasAdatInputs() const { return (image[REG_ADAPTER_FLAGS] & adapterFlagOpticalInIsAdat) != 0; }
bool CMidiDevice::AreOutputMetersOff() const { return (image[REG_ROUTING_FLAGS] & outputMetersOffBit) != 0; }
bool CMidiDevice::UsbCardHas16Channels() const { return (image[REG_STATUS_5] & usb16ChannelsBit) != 0; }

uint32_t CMidiDevice::GetMeterLevel (int channel) const
{
    // A meter spans two neighbouring bytes; the clip test below needs only the second.
    const auto address = meterAddress (channel);
    return address == noRegister ? 0 : meterLevel (image[address], image[address + 1]);
}

bool CMidiDevice::IsMeterClipped (int channel) const
{
    const auto address = meterAddress (channel);
    return address != noRegister && meterClipped (image[address + 1]);
}
