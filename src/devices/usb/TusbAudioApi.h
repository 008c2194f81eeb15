#pragma once

#include <cstdint>

/** The application interface of the USB audio driver library, as this program calls it: the
    names of its 27 entry points in the order they are resolved, the signatures of those that
    are called, and the records they fill. The driver and its library are outside this program;
    the test suite builds a library of its own that answers the same calls. */
namespace TusbAudio
{
using Status = uint32_t;
using Handle = void*;

constexpr Status statusOk = 0;
constexpr Status statusCustomIniMissing = 0xE0001006;

/** Returned by this program's wrapper (never by the library) when no device is open. */
constexpr Status statusNoDeviceOpen = 0xEE000001;

/** The interface version this program is written against. */
constexpr uint32_t apiVersionMajor = 4;
constexpr uint32_t apiVersionMinor = 0;

/** Driver information; this program does not use it, so the record is sized generously. */
struct DriverInfo
{
    uint32_t apiVersionMajor, apiVersionMinor;
    uint32_t driverVersionMajor, driverVersionMinor, driverVersionSub;
    uint32_t flags;
    uint8_t reserved[1000];
};

/** Device properties; likewise only filled, never read. */
struct DeviceProperties
{
    uint32_t usbVendorId, usbProductId, usbRevisionId;
    char serialNumber[128];
    char manufacturer[128];
    char product[128];
    uint32_t flags;
    uint8_t reserved[2000];
};

using GetApiVersionFn = uint32_t (*)();
using CheckApiVersionFn = int (*) (uint32_t major, uint32_t minor); // 0: incompatible
using EnumerateDevicesFn = Status (*)();
using GetDeviceCountFn = uint32_t (*)();
using GetDriverInfoFn = Status (*) (DriverInfo* info);
using OpenDeviceByIndexFn = Status (*) (uint32_t index, Handle* handle);
using CloseDeviceFn = Status (*) (Handle handle);
using GetDevicePropertiesFn = Status (*) (Handle handle, DeviceProperties* properties);
using GetCurrentSampleRateFn = Status (*) (Handle handle, uint32_t* rateHz);
using SetSampleRateFn = Status (*) (Handle handle, uint32_t rateHz);
using StatusCodeStringAFn = const char* (*) (Status status);

/** Positions in the resolution order. */
enum EntryPoint
{
    epGetApiVersion,
    epCheckApiVersion,
    epEnumerateDevices,
    epGetDeviceCount,
    epGetDriverInfo,
    epOpenDeviceByIndex,
    epCloseDevice,
    epGetDeviceProperties,
    epGetSupportedSampleRates,
    epGetCurrentSampleRate,
    epSetSampleRate,
    epGetUsbStreamingMode,
    epSetUsbStreamingMode,
    epGetASIOBufferSize,
    epSetASIOBufferSize,
    epLoadFirmwareImageFromBuffer,
    epLoadFirmwareImageFromFile,
    epGetFirmwareImageSize,
    epUnloadFirmwareImage,
    epGetFirmwareImage,
    epStartDfuDownload,
    epStartDfuUpload,
    epStartDfuRevertToFactoryImage,
    epGetDfuStatus,
    epEndDfuProc,
    epStatusCodeStringW,
    epStatusCodeStringA,
    numEntryPoints
};

constexpr const char* entryPointNames[numEntryPoints] = {
    "TUSBAUDIO_GetApiVersion",
    "TUSBAUDIO_CheckApiVersion",
    "TUSBAUDIO_EnumerateDevices",
    "TUSBAUDIO_GetDeviceCount",
    "TUSBAUDIO_GetDriverInfo",
    "TUSBAUDIO_OpenDeviceByIndex",
    "TUSBAUDIO_CloseDevice",
    "TUSBAUDIO_GetDeviceProperties",
    "TUSBAUDIO_GetSupportedSampleRates",
    "TUSBAUDIO_GetCurrentSampleRate",
    "TUSBAUDIO_SetSampleRate",
    "TUSBAUDIO_GetUsbStreamingMode",
    "TUSBAUDIO_SetUsbStreamingMode",
    "TUSBAUDIO_GetASIOBufferSize",
    "TUSBAUDIO_SetASIOBufferSize",
    "TUSBAUDIO_LoadFirmwareImageFromBuffer",
    "TUSBAUDIO_LoadFirmwareImageFromFile",
    "TUSBAUDIO_GetFirmwareImageSize",
    "TUSBAUDIO_UnloadFirmwareImage",
    "TUSBAUDIO_GetFirmwareImage",
    "TUSBAUDIO_StartDfuDownload",
    "TUSBAUDIO_StartDfuUpload",
    "TUSBAUDIO_StartDfuRevertToFactoryImage",
    "TUSBAUDIO_GetDfuStatus",
    "TUSBAUDIO_EndDfuProc",
    "TUSBAUDIO_StatusCodeStringW",
    "TUSBAUDIO_StatusCodeStringA",
};
static_assert (numEntryPoints == 27);
} // namespace TusbAudio
