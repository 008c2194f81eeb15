#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Name of a PCIe or Thunderbolt card by the kind the driver reports ("Unknown!" when not known). */
const char* GetCardName (uint16_t kind);

/** Whether a serial value is shown: neither 0 nor all ones, and its low 12 bits not all set. */
bool IsSerialValid (uint32_t serial);

/** The serial value as text ("%02lx%02ld%02ld%04ld" of its four fields). */
juce::String FormatSerial (uint32_t serial);

/** A 16-bit date code (day, month and year since 2000 packed in bits) as "%b %d %Y" at local midnight. */
juce::String FormatDateCode (uint16_t code);
