// libFuzzer entry: arbitrary bytes from a client of the control socket, through the line reader
// and the JSON-RPC parser into the control service's methods.

#include "ControlLineHarness.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
/** The socket goes to a runtime folder of the fuzzer's own, never the user's; removed at exit. */
juce::File runtimeFolder;

void removeRuntimeFolder() { runtimeFolder.deleteRecursively(); }
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    char pattern[] = "/tmp/tavo-fuzz-runtime-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
        std::abort();
    runtimeFolder = juce::File (juce::String (pattern));
    ::setenv ("XDG_RUNTIME_DIR", pattern, 1);
    std::atexit (removeRuntimeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! tavo::fuzzing::runControlLines (data, size))
        std::abort();
    return 0;
}
