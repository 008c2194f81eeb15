// libFuzzer entry: a device's answers to Open, then every identity field decoded.

#include "DeviceOpenHarness.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! tavo::fuzzing::runDeviceOpen (data, size))
        std::abort();
    return 0;
}
