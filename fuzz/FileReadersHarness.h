#pragma once

#include <cstddef>
#include <cstdint>

namespace tavo::fuzzing
{
/** Plays one fuzz input as the bytes of a scene file: through the safe reader and, when it reads,
    into a Tavo's register image page by page. Returns whether the invariants held: whatever the
    file holds, the digital I/O register keeps its reserved bits clear and never names an input
    that does not exist, and the trims keep a code of the table. */
bool runSceneReader (const uint8_t* data, size_t size);

/** Plays one fuzz input as the bytes of the settings file: through the safe reader into the
    values, which are written and read back. Returns whether the values survived the round trip. */
bool runSettingsReader (const uint8_t* data, size_t size);
} // namespace tavo::fuzzing
