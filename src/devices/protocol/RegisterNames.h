#pragma once

#include "devices/protocol/RegisterMap.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The register map at run time: every named register with its addresses, the size of one value
    and how a value reads, built from the map's own table so that a name means the same registers
    in the application, the command-line tool and the tests. Values are decoded from and encoded
    to text here, so no caller builds a level code or a bit field by hand. */
namespace tavo
{
/** How the bytes of a register read. */
enum class RegisterEncoding
{
    raw,          // a plain byte
    bits,         // a bit field or bit matrix
    modelCode,    // REG_MODEL
    clock,        // clock source, SynchroLock, rate index
    trim,         // line-in and line-out trim codes
    xbayKind,     // the card in the expansion bay
    hostMode,     // reporting mode
    analogLevel,  // monitor and phones level: 192 is 0 dB
    volumeCode,   // output volume and crosspoint gain: 24 is 0 dB, 216 off
    digitalIo,    // digital input source, SRC, optical output mode
    adapterFlags, // clock lock status
    rateCodes,    // five measured-rate codes in one 16-bit value
    meterWord,    // 16-bit level with overload flag
    word16,       // a 16-bit value (RTA band energies)
    filters       // ADC and DAC filter indices
};

/** One named range of registers as the map lists it. A name may have several ranges
    (the output volumes of channels 32..35 sit apart from those of 0..31). */
struct NamedRegister
{
    juce::String name;
    uint16_t first = 0, last = 0;
    int valueSize = 1; // bytes per value: 2 for 16-bit words, little-endian
    RegisterEncoding encoding = RegisterEncoding::raw;
    bool hostWritable = false; // the host may write it; the others are the device's own

    int registerCount() const { return last - first + 1; }
};

/** Every named range, in address order. */
const std::vector<NamedRegister>& namedRegisters();

/** The named range that holds address, or nullptr for a register the map does not name. */
const NamedRegister* registerAt (int address);

/** One value of a named register: the address of its first byte and its place in the name. */
struct RegisterValueRef
{
    const NamedRegister* reg = nullptr;
    uint16_t address = 0;
    int index = 0; // the value's position among all values of the name

    /** "REG_CLOCK", or "REG_OUT_VOLUME+5" for a value of a name with several. */
    juce::String label() const;
};

/** The values of a name in order (all ranges). Empty for an unknown name. Names are compared
    without regard to case, and the "REG_" prefix may be left out. */
std::vector<RegisterValueRef> valuesOfName (const juce::String& name);

/** Every value of a name has this many registers, or 0 for an unknown name. */
int valueCountOfName (const juce::String& name);

/** The value that holds address; reg is nullptr for an unnamed register. */
RegisterValueRef valueAt (int address);

/** The closest known name, for "did you mean"; empty when nothing is close. */
juce::String closestRegisterName (const juce::String& name);

/** The value at ref.address in the image (size 8192), decoded as its name reads: "-6.0 dB",
    "Internal, 48000 Hz, SynchroLock off", "0b00000101". */
juce::String describeValue (const RegisterValueRef& ref, const uint8_t* image);

/** The raw value at ref.address: one byte, or a little-endian 16-bit word. */
int rawValue (const RegisterValueRef& ref, const uint8_t* image);

/** Tenths of a dB of a level register value (analog level, volume code), or nothing for other
    encodings. */
std::optional<int> levelTenthsOf (const RegisterValueRef& ref, const uint8_t* image);

/** Reads a register byte from text: a level in dB ("-6", "-6.5dB", "off") for level encodings
    unless raw, otherwise a number 0..255 (decimal, 0x hex or 0b binary). Nothing when the text is
    not such a value. */
std::optional<uint8_t> parseRegisterValue (RegisterEncoding encoding, const juce::String& text, bool raw);

/** A decibel figure in tenths: "-6", "-6.5", "-6.5dB", "+3 dB"; "off" and "-inf" are -960.
    Anything that is not one number ("-", ".", "1e2", "--6") gives nothing. */
std::optional<int> parseTenthsOfDb (const juce::String& text);

/** Text of tenths of a dB: "-6.0 dB", "off" at -960 and below. */
juce::String tenthsText (int tenths);

/** Clock source index from its name ("Internal", "Word Clock", "Digital In", "ADAT In", "XBay";
    any case, spaces optional), or -1. */
int clockSourceIndexOf (const juce::String& name);
const char* clockSourceName (int index);

/** Trim names by index 0..7: "+24dBu" .. "+0dBV". */
const char* trimName (int index);

/** Digital input source names by index 0..2: "AES", "SPDIF Coax", "SPDIF Opt". */
const char* digitalInName (int index);
} // namespace tavo
