#pragma once

#include "devices/usb/TusbAudioApi.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Access to a USB-attached device through the USB audio driver's interface library, which
    owns the sample rate of such a device. The library is loaded when a device is opened and
    released with this object. Used by the device object for the sample rate of a device whose
    expansion bay holds the USB card. */
class CXCUSB
{
public:
    CXCUSB() = default;

    /** Closes the open device and releases the library. */
    virtual ~CXCUSB();

    /** Loads the library from the first of its three places that has it, checks its interface
        version and opens the USB device with this index. False when no library loads, an
        entry point is missing (a box names it), the version is incompatible, there is no such
        device or the device does not open. */
    bool Open (int deviceIndex);

    bool HasOpenDevice() const { return handle != nullptr; }

    /** Whether the last Open found the library in one of its places. */
    bool FoundLibrary() const { return libraryFound; }

    /** The index Open opened, -1 before. */
    int GetDeviceIndex() const { return deviceIndex; }

    /** The device's current sample rate in Hz; the driver's status, 0 meaning success. */
    TusbAudio::Status GetCurrentSampleRate (uint32_t& rateHz);

    /** Asks the driver for a new sample rate; the driver's status, 0 meaning success. */
    TusbAudio::Status SetSampleRate (uint32_t rateHz);

private:
    void release();
    bool loadLibrary();
    bool resolveEntryPoints();
    void reportStatus (TusbAudio::Status status) const;

    template <typename Fn>
    Fn entry (TusbAudio::EntryPoint which) const { return reinterpret_cast<Fn> (entryPoints[which]); }

    int deviceIndex = -1;
    bool libraryFound = false;
    std::unique_ptr<juce::DynamicLibrary> library;
    TusbAudio::Handle handle = nullptr;
    void* entryPoints[TusbAudio::numEntryPoints] {};

    JUCE_DECLARE_NON_COPYABLE (CXCUSB)
};
