/*
 * Keeps the register bytes of the simulated converter and the rules by which they change. Host
 * writes pass a check on address and ownership, while the device's own changes skip the ownership
 * rule. A host write that changes clock source or rate starts a locking sequence, which
 * advanceClock moves on with the time its caller supplies. Measured rates are derived from the
 * clock register and written again when locking starts and ends.
 */
#include "simulator/RegisterModel.h"

#include <algorithm>

namespace tavo::sim
{
namespace
{
    constexpr uint8_t factoryClock = 0x15;       // Internal (code 5), 48 kHz (rate index 1)
    constexpr uint8_t factoryTrim = 0x40;        // line in and line out at their middle reference
    constexpr uint8_t factoryAnalogLevel = 152;  // -20 dB
    constexpr uint8_t phonesPresent = 0x04;      // routing flags bit 2
    constexpr uint8_t lockedBit = 0x01, outOfRangeBit = 0x02, opticalAdatBit = 0x80;

    // A clock set to one of these codes ends its locking sequence out of range instead of locked.
    bool namesNoSource (int sourceCode) { return sourceCode == 1 || sourceCode == 3 || sourceCode == 6; }
} // namespace

RegisterModel::RegisterModel (const IdentityOptions& id) : identity (id)
{
    restoreFactoryState();
}

void RegisterModel::set (int address, uint8_t value)
{
    if (inRange (address))
        bytes[(size_t) address] = value;
}

bool RegisterModel::isDeviceOwned (int a)
{
    // The ranges tested with < stop before their end address, the others include it; each RTA side
    // takes two bytes per band.
    return a == reg::model || (a >= reg::status5 && a <= reg::fwDateHi) || (a >= reg::fwVersionLo && a <= reg::xbayVersionLo)
           || (a >= reg::xbaySerial0 && a <= reg::xbaySerial0 + 3) || (a >= reg::adapterFlags && a < reg::metersEnd)
           || (a >= reg::rtaLeft && a < reg::rtaRight + 2 * reg::rtaBands);
}

void RegisterModel::restoreFactoryState()
{
    bytes.fill (0);
    locking = false;
    identity.writeTo (bytes.data());
    bytes[reg::trim] = factoryTrim;
    // Must be set before writeMeasuredRates below, which reads the rate and source from it.
    bytes[reg::clock] = factoryClock;
    bytes[reg::digitalIo] = 0;
    bytes[reg::routingFlags] = phonesPresent;
    writeClockStatus (true, false, 0);
    writeMeasuredRates (true);
    restoreMixerAndOutputs();
}

void RegisterModel::restoreMixerAndOutputs()
{
    std::fill (bytes.begin() + reg::mixMute, bytes.begin() + reg::outSectionEnd, 0);
    // Level code 0 would mean +12 dB, so volumes need the 0 dB code after the clearing.
    std::fill (bytes.begin() + reg::outVolume, bytes.begin() + reg::outVolume + reg::mixOutputs, reg::levelCodeZeroDb);
    for (int a : reg::extraOutVolumes)
        bytes[(size_t) a] = reg::levelCodeZeroDb;

    for (int o = 0; o < reg::mixOutputs; ++o)
        for (int i = 0; i < reg::mixInputs; ++i)
            bytes[(size_t) reg::mixVolumeAddress (o, i)] = i == o ? reg::levelCodeZeroDb : reg::levelCodeOff;

    bytes[reg::monitorLevel] = factoryAnalogLevel;
    bytes[reg::phonesLevel] = factoryAnalogLevel;
}

bool RegisterModel::applyHostWrite (int address, uint8_t value, uint32_t now)
{
    if (! inRange (address) || isDeviceOwned (address))
        return false;

    if (address == reg::clock)
    {
        if (bytes[reg::xbayStatus] & 1)
            return false; // the expansion card dictates the clock

        const uint8_t old = bytes[reg::clock];
        bytes[reg::clock] = value;
        // The mask covers the source in bits 0 to 2 and the rate in bits 4 to 6: going from 0x15
        // to 0x25 differs by 0x30 and relocks, 0x15 to 0x1D differs by 0x08 and does not.
        if (((old ^ value) & 0x77) != 0) // source or rate changed; the SynchroLock bit alone does not relock
        {
            locking = true;
            lockStep = 1;
            nextLockStep = now + lockStepMs;
            writeClockStatus (false, false, lockStep);
            writeMeasuredRates (false);
        }
        return true;
    }

    bytes[(size_t) address] = value;
    return true;
}

bool RegisterModel::advanceClock (uint32_t now)
{
    // The signed difference keeps the comparison right when the millisecond counter wraps.
    if (! locking || (int32_t) (now - nextLockStep) < 0)
        return false;

    nextLockStep = now + lockStepMs;
    // Locking began at step 1, so three due calls show steps 2 to 4 and the fourth ends it, at
    // least 400 ms after the write. A call moves one step at most, however late it comes.
    if (++lockStep <= lockSteps)
    {
        writeClockStatus (false, false, lockStep);
        return true;
    }

    locking = false;
    const int source = bytes[reg::clock] & 7;
    const bool lockable = ! namesNoSource (source);
    writeClockStatus (lockable, ! lockable, 0);
    writeMeasuredRates (lockable);
    return true;
}

void RegisterModel::writeClockStatus (bool locked, bool outOfRange, int progress)
{
    auto& flags = bytes[reg::adapterFlags];
    // Keeps bit 7, which writeMeasuredRates looks after, and puts the progress in bits 2 to 5:
    // step 3 gives 0x0C.
    flags = (uint8_t) ((flags & opticalAdatBit) | (locked ? lockedBit : 0) | (outOfRange ? outOfRangeBit : 0)
                       | ((progress & 0x0F) << 2));
}

void RegisterModel::writeMeasuredRates (bool locked)
{
    // Five measured rates: the current clock, Word Clock, Digital In, XBay, ADAT In. Nothing is
    // plugged into the unit except what its clock source names (and a card in the bay), so the
    // other inputs report no signal (code 7).
    constexpr int noSignal = 7;
    const int rate = (bytes[reg::clock] >> 4) & 7;
    const int source = bytes[reg::clock] & 7;
    const int slotOfSource = source == 4 ? 1 : source == 2 ? 2 : source == 0 ? 3 : source == 7 ? 4 : -1;

    int value = 0;
    for (int slot = 0; slot < 5; ++slot)
    {
        const bool present = locked && (slot == 0 || slot == slotOfSource || (slot == 3 && bytes[reg::xbayKind] != 0));
        // Three bits per slot, slot 0 lowest. Internal at rate index 1 with an empty bay gives
        // 0x7FF9, stored as 0xF9 and then 0x7F.
        value |= (present ? rate : noSignal) << (3 * slot);
    }
    bytes[reg::rateCodes] = (uint8_t) (value & 0xFF);
    bytes[reg::rateCodes + 1] = (uint8_t) (value >> 8);

    auto& flags = bytes[reg::adapterFlags];
    flags = (uint8_t) (locked && source == 7 ? (flags | opticalAdatBit) : (flags & ~opticalAdatBit));
}
} // namespace tavo::sim
