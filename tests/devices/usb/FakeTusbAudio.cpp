// A stand-in for the USB audio driver's interface library: it exports the 27 entry points and
// simulates one USB device whose sample rate can be read and set. Built twice: once complete,
// once without TUSBAUDIO_GetDfuStatus (FAKE_TUSB_INCOMPLETE) to test a missing entry point.

#include "FakeTusbAudioControl.h"
#include "devices/usb/TusbAudioApi.h"

#include <cstring>
#include <initializer_list>

// C linkage keeps the plain names that a lookup by name needs, and default visibility exports them
// even when the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__ ((visibility ("default")))

using namespace TusbAudio;

namespace
{
// Holds the answers chosen by the test, while state records what the program did. Both belong to
// one loaded library, so each installed copy has its own.
FakeTusbConfig config;
FakeTusbState state {};
int deviceToken; // its address is the device handle

// The open count is part of the check, so a handle is refused once every open has been closed.
// After two opens and one close it still passes, as both opens return the same address.
bool isHandle (Handle h) { return h == &deviceToken && state.openDevices > 0; }

bool isSupportedRate (uint32_t hz)
{
    for (uint32_t r : { 44100u, 48000u, 88200u, 96000u, 176400u, 192000u })
        if (r == hz)
            return true;
    return false;
}
} // namespace

// Puts the fake back to its start. The open count and records go to zero, so earlier handles stop
// working, and then the rate is taken from the new configuration.
FAKE_EXPORT void FakeTusbAudio_Configure (const FakeTusbConfig* c)
{
    config = *c;
    state = {};
    state.currentRate = c->currentRate;
}

FAKE_EXPORT void FakeTusbAudio_GetState (FakeTusbState* s) { *s = state; }

// The major number goes into the upper 16 bits: 4 and 0 would give 0x00040000.
FAKE_EXPORT uint32_t TUSBAUDIO_GetApiVersion() { return apiVersionMajor << 16 | apiVersionMinor; }

// Records what was asked and answers as configured, without comparing the numbers.
FAKE_EXPORT int TUSBAUDIO_CheckApiVersion (uint32_t major, uint32_t minor)
{
    state.checkedMajor = major;
    state.checkedMinor = minor;
    return config.checkApiResult;
}

FAKE_EXPORT Status TUSBAUDIO_EnumerateDevices() { return config.enumerateStatus; }
FAKE_EXPORT uint32_t TUSBAUDIO_GetDeviceCount() { return config.deviceCount; }

FAKE_EXPORT Status TUSBAUDIO_GetDriverInfo (DriverInfo* info)
{
    std::memset (info, 0, sizeof (*info));
    info->apiVersionMajor = apiVersionMajor;
    info->driverVersionMajor = 5;
    return statusOk;
}

FAKE_EXPORT Status TUSBAUDIO_OpenDeviceByIndex (uint32_t index, Handle* handle)
{
    // A configured failure goes before the range check. With one device, index 1 gives 0xE0001002.
    // Either way the handle is null and the open count stays as it was.
    if (config.openStatus != statusOk || index >= config.deviceCount)
    {
        *handle = nullptr;
        return config.openStatus != statusOk ? config.openStatus : 0xE0001002;
    }
    ++state.openDevices;
    state.lastOpenedIndex = index;
    *handle = &deviceToken;
    return statusOk;
}

FAKE_EXPORT Status TUSBAUDIO_CloseDevice (Handle handle)
{
    if (! isHandle (handle))
        return 0xE0001003;
    --state.openDevices;
    return statusOk;
}

FAKE_EXPORT Status TUSBAUDIO_GetDeviceProperties (Handle handle, DeviceProperties* properties)
{
    if (! isHandle (handle))
        return 0xE0001003;
    // Fields not set below read as zero or as empty strings.
    std::memset (properties, 0, sizeof (*properties));
    properties->usbVendorId = 0x1234;
    std::strcpy (properties->product, "XC-USB");
    return statusOk;
}

FAKE_EXPORT Status TUSBAUDIO_GetCurrentSampleRate (Handle handle, uint32_t* rate)
{
    if (! isHandle (handle))
        return 0xE0001003;
    *rate = state.currentRate;
    return statusOk;
}

FAKE_EXPORT Status TUSBAUDIO_SetSampleRate (Handle handle, uint32_t rate)
{
    if (! isHandle (handle))
        return 0xE0001003;
    // The refusal comes before the store, so the old rate stays in force.
    if (! isSupportedRate (rate))
        return fakeTusbRateRejected;
    state.currentRate = rate;
    return statusOk;
}

FAKE_EXPORT const char* TUSBAUDIO_StatusCodeStringA (Status) { return "TSTATUS_FAKE"; }
FAKE_EXPORT const wchar_t* TUSBAUDIO_StatusCodeStringW (Status) { return L"TSTATUS_FAKE"; }

// Entry points the program resolves but never calls.
#define FAKE_UNUSED_ENTRY(name) \
    FAKE_EXPORT Status name() { return 0xE0001001; }

// Exported C names carry no parameter types, so empty parameter lists are enough for a lookup by
// name. An entry point that the program starts to call needs its real parameters and behaviour
// instead.
FAKE_UNUSED_ENTRY (TUSBAUDIO_GetSupportedSampleRates)
FAKE_UNUSED_ENTRY (TUSBAUDIO_GetUsbStreamingMode)
FAKE_UNUSED_ENTRY (TUSBAUDIO_SetUsbStreamingMode)
FAKE_UNUSED_ENTRY (TUSBAUDIO_GetASIOBufferSize)
FAKE_UNUSED_ENTRY (TUSBAUDIO_SetASIOBufferSize)
FAKE_UNUSED_ENTRY (TUSBAUDIO_LoadFirmwareImageFromBuffer)
FAKE_UNUSED_ENTRY (TUSBAUDIO_LoadFirmwareImageFromFile)
FAKE_UNUSED_ENTRY (TUSBAUDIO_GetFirmwareImageSize)
FAKE_UNUSED_ENTRY (TUSBAUDIO_UnloadFirmwareImage)
FAKE_UNUSED_ENTRY (TUSBAUDIO_GetFirmwareImage)
FAKE_UNUSED_ENTRY (TUSBAUDIO_StartDfuDownload)
FAKE_UNUSED_ENTRY (TUSBAUDIO_StartDfuUpload)
FAKE_UNUSED_ENTRY (TUSBAUDIO_StartDfuRevertToFactoryImage)
#ifndef FAKE_TUSB_INCOMPLETE
FAKE_UNUSED_ENTRY (TUSBAUDIO_GetDfuStatus)
#endif
FAKE_UNUSED_ENTRY (TUSBAUDIO_EndDfuProc)
