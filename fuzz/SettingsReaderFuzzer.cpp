// libFuzzer entry: arbitrary bytes as a settings file, through the safe XML reader.

#include "FileReadersHarness.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! tavo::fuzzing::runSettingsReader (data, size))
        std::abort();
    return 0;
}
