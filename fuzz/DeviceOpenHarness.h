#pragma once

#include <cstddef>
#include <cstdint>

namespace tavo::fuzzing
{
/** Plays one fuzz input as a device answering Open: every request the device sends is answered
    with the next piece of the input (the first two bytes seed how it is cut), then every identity
    field is decoded. Returns whether the decoded values stayed in their ranges. */
bool runDeviceOpen (const uint8_t* data, size_t size);
} // namespace tavo::fuzzing
