/*
 * Loads the USB audio driver's library at run time, looks up its functions by name and drives one
 * device through them. Open works in a fixed order: release, load, resolve, version check,
 * enumeration, then opening by index. It leaves behind the handle that both sample rate calls
 * need; without it they answer statusNoDeviceOpen.
 */
#include "devices/usb/CXCUSB.h"

#include "devices/usb/UsbDriverLocation.h"
#include "platform/Notifier.h"

using namespace TusbAudio;

CXCUSB::~CXCUSB() { release(); }

// The order matters: closing the device calls into the library, so it comes before the pointers
// are cleared and the library is unloaded. A second call finds nothing left to close.
void CXCUSB::release()
{
    if (handle != nullptr && entryPoints[epCloseDevice] != nullptr)
        entry<CloseDeviceFn> (epCloseDevice) (handle);
    handle = nullptr;
    std::fill (std::begin (entryPoints), std::end (entryPoints), nullptr);
    library.reset();
}

bool CXCUSB::loadLibrary()
{
    for (const auto& file : tavo::usbDriverLibraryCandidates())
    {
        auto candidate = std::make_unique<juce::DynamicLibrary>();
        if (candidate->open (file.getFullPathName()))
        {
            library = std::move (candidate);
            return true;
        }
    }
    return false;
}

bool CXCUSB::resolveEntryPoints()
{
    // One missing name fails the whole lookup, even for a function that is not called here.
    for (int i = 0; i < numEntryPoints; ++i)
    {
        entryPoints[i] = library->getFunction (entryPointNames[i]);
        if (entryPoints[i] == nullptr)
        {
            tavo::notifyUser (entryPointNames[i], "GetProcAddress failed");
            return false;
        }
    }
    return true;
}

void CXCUSB::reportStatus (Status status) const
{
    const char* text = entry<StatusCodeStringAFn> (epStatusCodeStringA) (status);
    char line[512];
    std::snprintf (line, sizeof (line), "%s\t\t= 0x%08lX", text != nullptr ? text : "", static_cast<unsigned long> (status));
    juce::Logger::outputDebugString (line);
}

bool CXCUSB::Open (int index)
{
    // A second Open starts from scratch rather than leaking the first device.
    release();

    libraryFound = loadLibrary();
    if (! libraryFound)
        return false;

    // The version check is itself a library call, so it may run just after the lookup has
    // succeeded; the short circuit ensures that.
    if (! resolveEntryPoints() || entry<CheckApiVersionFn> (epCheckApiVersion) (apiVersionMajor, apiVersionMinor) == 0)
    {
        release();
        return false;
    }

    if (entry<EnumerateDevicesFn> (epEnumerateDevices)() == statusCustomIniMissing)
        tavo::notifyUser ("XC-USB", "Unable to locate \"custom.ini\" file!");

    DriverInfo driverInfo {};
    entry<GetDriverInfoFn> (epGetDriverInfo) (&driverInfo);

    // The negative test comes before the cast, which would turn -1 into a huge index. On this
    // return the library stays loaded with no open device.
    if (index < 0 || static_cast<uint32_t> (index) >= entry<GetDeviceCountFn> (epGetDeviceCount)())
        return false;

    Handle opened = nullptr;
    const auto openStatus = entry<OpenDeviceByIndexFn> (epOpenDeviceByIndex) (static_cast<uint32_t> (index), &opened);
    if (openStatus != statusOk || opened == nullptr)
    {
        // A device that did not open has no handle to use: report the failure instead of success.
        if (openStatus != statusOk)
            reportStatus (openStatus);
        return false;
    }
    handle = opened;
    deviceIndex = index;

    // A failure here is logged but does not undo the open.
    DeviceProperties properties {};
    const auto propertiesStatus = entry<GetDevicePropertiesFn> (epGetDeviceProperties) (handle, &properties);
    if (propertiesStatus != statusOk)
        reportStatus (propertiesStatus);
    return true;
}

Status CXCUSB::GetCurrentSampleRate (uint32_t& rateHz)
{
    rateHz = 0;
    if (handle == nullptr)
        return statusNoDeviceOpen;
    return entry<GetCurrentSampleRateFn> (epGetCurrentSampleRate) (handle, &rateHz);
}

Status CXCUSB::SetSampleRate (uint32_t rateHz)
{
    if (handle == nullptr)
        return statusNoDeviceOpen;
    return entry<SetSampleRateFn> (epSetSampleRate) (handle, rateHz);
}
