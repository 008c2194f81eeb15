#pragma once

#include "devices/protocol/RegisterNames.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** What the register commands pick and how they show it, for tavoctl on its own links and for
    the control service alike: the values a NAME, NAME+I or ADDRESS (and COUNT) names, the checks
    of a register write, and a value as JSON and as a text line. */
namespace tavo
{
/** The values an argument picks; error is the usage error when it picks none. */
struct RegisterSelection
{
    std::vector<RegisterValueRef> values;
    juce::String error;
    bool unknownName = false; // the error is a name the map does not know
};

/** The values of "REG_CLOCK", "OUT_VOLUME+5" or an address (decimal or 0x), with countText
    values from there when given (all the values of a bare name when not). With singleValue a bare
    name of several values is an error. */
RegisterSelection selectRegisters (const juce::String& target, const juce::String& countText, bool singleValue);

/** Every value of every named register, by address: what a dump shows. */
std::vector<RegisterValueRef> everyNamedValue();

/** The blocks a dump reads fresh, the meter block last (the device streams it). */
std::vector<std::pair<int, int>> dumpBlocks();

/** The last register of the selection's last value. */
int lastAddressOf (const std::vector<RegisterValueRef>& values);

/** The highest address a device reaches: short messages end at 511. */
int highestReachable (bool longAddressing);

/** The message for registers a device cannot reach. */
juce::String unreachableMessage();

/** A register write checked before anything is sent: the value and its byte, or why not. */
struct RegisterWrite
{
    enum class Problem
    {
        none,
        usage,       // not a register, not a value for it
        unknownName, // a name the map does not know
        refused,     // the converter's own register
        unreachable  // above what the firmware reaches
    };
    RegisterValueRef ref;
    uint8_t value = 0;
    Problem problem = Problem::none;
    juce::String error;
};

RegisterWrite checkRegisterWrite (const juce::String& target, const juce::String& valueText, bool raw, bool longAddressing);

/** The message when a write did not take: the register reads another byte. */
juce::String notTakenMessage (int address, uint8_t wanted, uint8_t found);

/** A value read from the image: {"name", "address", "raw", "value"} and "db" for a level. */
juce::var registerValueJson (const RegisterValueRef& ref, const uint8_t* image);

/** The line tavoctl prints for such a value: "REG_CLOCK (12) = Internal ...", or the raw byte. */
juce::String registerValueLine (const juce::var& json, bool raw);

/** The ranges that read the addresses given in few requests: neighbours (less than 64 apart,
    spans under 1024) in one range. */
std::vector<std::pair<int, int>> readRangesFor (const std::vector<int>& addresses);

/** The pieces one read message carries for first..last: up to 128 registers in the short form,
    1024 from 256 on with long addressing. */
std::vector<std::pair<int, int>> readPieces (int first, int last, bool longAddressing);
} // namespace tavo
