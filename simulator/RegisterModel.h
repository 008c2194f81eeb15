#pragma once

#include "simulator/DeviceRegisters.h"
#include "simulator/Identity.h"

#include <array>
#include <cstdint>

namespace tavo::sim
{
/** The converter's 8192 one-byte registers with the state a unit leaves the factory in, the
    rules for what the host may write, and the clock that takes a few steps to lock after the
    host changes source or rate. Not thread-safe: the owning device serialises access. */
class RegisterModel
{
public:
    explicit RegisterModel (const IdentityOptions& identity = {});

    uint8_t get (int address) const { return inRange (address) ? bytes[(size_t) address] : 0; }
    /** A change made by the device itself (no write rules applied). */
    void set (int address, uint8_t value);
    const uint8_t* data() const { return bytes.data(); }

    /** Everything as shipped: identity, clock on Internal at 48 kHz and locked, trims, digital
        I/O, the mixer and output section, analog levels, phones present. */
    void restoreFactoryState();

    /** What device command 1 restores: the mixer, the output section and the analog levels. */
    void restoreMixerAndOutputs();

    /** A write from the host. False when the register is the device's own (identity, status,
        meters) or the address is outside the register space; the value is then not stored. */
    bool applyHostWrite (int address, uint8_t value, uint32_t now);

    /** Moves the clock-locking sequence on; true when the status registers changed. */
    bool advanceClock (uint32_t now);
    bool isLocking() const { return locking; }

    uint8_t hostMode() const { return get (reg::hostMode); }
    const IdentityOptions& getIdentity() const { return identity; }

    static bool inRange (int address) { return address >= 0 && address < reg::count; }
    static bool isDeviceOwned (int address);

    static constexpr int lockSteps = 4;
    static constexpr uint32_t lockStepMs = 100;

private:
    void writeClockStatus (bool locked, bool outOfRange, int progress);
    void writeMeasuredRates (bool locked);

    std::array<uint8_t, reg::count> bytes {};
    IdentityOptions identity;
    bool locking = false;
    int lockStep = 0;
    uint32_t nextLockStep = 0;
};
} // namespace tavo::sim
