// libFuzzer entry: arbitrary chunked byte streams through Service into the register image.

#include "ReceivePathHarness.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! tavo::fuzzing::runReceivePath (data, size))
        std::abort();
    return 0;
}
