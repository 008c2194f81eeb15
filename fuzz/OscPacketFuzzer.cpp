// libFuzzer entry: arbitrary bytes as one datagram on the OSC socket.

#include "OscPacketHarness.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! tavo::fuzzing::runOscPacket (data, size))
        std::abort();
    return 0;
}
