#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavo
{
/** An open device of the kernel mixer driver. */
class XkMixerDevice
{
public:
    /** Closes the device. */
    virtual ~XkMixerDevice() = default;

    /** Issues one buffered request: the driver reads inputSize bytes of input and, on success,
        writes outputSize bytes of output. False when the driver refuses or fails the request. */
    virtual bool control (uint32_t code, const void* input, size_t inputSize, void* output, size_t outputSize) = 0;
};

/** The kernel mixer driver that serves PCIe and Thunderbolt cards. */
class XkMixerDriver
{
public:
    virtual ~XkMixerDriver() = default;

    /** Opens driver device number d (0..7); nullptr when there is no such device. */
    virtual std::unique_ptr<XkMixerDevice> open (int deviceNumber) = 0;
};

/** The driver the mixer API uses: the installed one, or the system's. */
XkMixerDriver& getXkMixerDriver();

/** Installs a driver for the whole process; nullptr restores the system's. */
void setXkMixerDriver (XkMixerDriver* driver) noexcept;

/** Installs a driver for the lifetime of this object. */
class ScopedXkMixerDriver
{
public:
    explicit ScopedXkMixerDriver (XkMixerDriver& driver) { setXkMixerDriver (&driver); }
    ~ScopedXkMixerDriver() { setXkMixerDriver (nullptr); }
    JUCE_DECLARE_NON_COPYABLE (ScopedXkMixerDriver)
};
} // namespace tavo
