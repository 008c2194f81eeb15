// libFuzzer entry: arbitrary bytes as a scene file, through the safe XML reader.

#include "FileReadersHarness.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! tavo::fuzzing::runSceneReader (data, size))
        std::abort();
    return 0;
}
