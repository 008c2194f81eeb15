#pragma once

#include "devices/protocol/RegisterEvents.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

class CMidiDevice;

/** Every user-visible value of a converter in one table: its stable name (the one tavoctl and
    remote clients use), the registers it occupies, its range and step, how it reads as text, how
    it is read from and written to the device (through CMidiDevice's operations) and whether this
    device has it. A control keeps a ValueRef (or its tag) and binds to the value through here;
    register changes the device announces map back to values with valuesChangedBy. */
namespace tavo::values
{
/** The rows of the table: one family of values each. */
enum class Family : uint8_t
{
    clockSource,    // "clock source": Internal, Word Clock, Digital In, ADAT In, XBay
    sampleRate,     // "sample rate": 44100 .. 192000 Hz
    synchroLock,    // "SynchroLock"
    lineInTrim,     // "Line In trim": +24dBu .. +0dBV
    lineOutTrim,    // "Line Out trim"
    digitalInput,   // "digital input": AES, SPDIF Coax, SPDIF Opt
    srcMode,        // "SRC"
    opticalOut,     // "optical out": SPDIF or ADAT
    digitalIo,      // "digital I/O": the whole byte, as scenes keep it
    analyserSource, // "analyser source": the pair the analyser measures
    mix,            // "Line In L -> Monitor Out": a source channel into an output pair, gain and pan
    mixMute,        // "Line In L -> Monitor Out L mute"
    outputVolume,   // "Monitor Out L volume"
    analogLevel,    // "Monitor Out level", "Phones level"
    outputMute,     // "Monitor Out L mute"
    outputDim,      // "Monitor Out L dim"
    groupMember,    // "Monitor Out in Group A"
    outputGroups,   // "output groups": off, Group A, Groups A+B
    adcFilter,      // "ADC filter"
    dacFilter       // "DAC filter"
};
constexpr int numFamilies = 20;

/** How a family's values read and move. */
enum class Kind : uint8_t
{
    level,  // tenths of a dB, -960 off
    choice, // an index into names
    toggle, // 0 or 1
    mix,    // a level and a pan position
    byte    // a register byte whole
};

/** A mix value's two crosspoints: the value whole (gain and pan), or one output side alone
    ("Line In L -> Monitor Out L": a gain). Other values are always whole. */
enum class Part : uint8_t
{
    whole,
    left,
    right
};

/** One value: its family, which one of the family, and for a mix value the part. */
struct ValueRef
{
    Family family = Family::clockSource;
    int index = 0;
    Part part = Part::whole;

    bool operator== (const ValueRef& o) const { return family == o.family && index == o.index && part == o.part; }
    bool operator!= (const ValueRef& o) const { return ! operator== (o); }

    /** A number a control can keep as its tag; fromTag gives the value back. */
    int tag() const { return ((int) family << 16) | (index << 2) | (int) part; }
    static ValueRef fromTag (int tag) { return { (Family) (tag >> 16), (tag >> 2) & 0x3FFF, (Part) (tag & 3) }; }
};

/** A value: the level (tenths), choice index, toggle or byte in number; a whole mix value is a
    fader level in number and a pan position -128 .. 128 in pan. */
struct Value
{
    int number = 0;
    int pan = 0;

    bool operator== (const Value& o) const { return number == o.number && pan == o.pan; }
};

/** The bits of one register a value occupies. */
struct RegisterSpan
{
    uint16_t address = 0;
    uint8_t mask = 0xFF;
};

/** The registers of a value: one, or two for a whole mix value. */
struct Registers
{
    RegisterSpan spans[2] {};
    int count = 0;

    const RegisterSpan* begin() const { return spans; }
    const RegisterSpan* end() const { return spans + count; }
};

/** One row of the table. */
struct Row
{
    Family family;
    const char* title; // the name, or its pattern for a family of many
    Kind kind;
    int count;         // values in the family
    int minimum, maximum, step; // of number; a mix value's pan runs -128 .. 128 in steps of 1
};

const Row& rowOf (Family family);

/** Every value of a family and index range, whole: the references behind the table. */
ValueRef mixValue (int outputLeftChannel, int sourceChannel, Part part = Part::whole);
ValueRef mixMuteValue (int outputChannel, int sourceChannel);
ValueRef outputValue (Family family, int outputChannel); // outputVolume, outputMute, outputDim
std::optional<ValueRef> analogLevelValue (int outputChannel); // Monitor Out (4, 5) or Phones (2, 3); none for others
ValueRef groupMemberValue (int group, int pair);

/** The value's name: "Line In L -> Monitor Out". Channels 8..15 are named by the optical
    output's mode (ADAT Out or SPDIF), as the routing page names them. */
juce::String nameOf (ValueRef ref, bool adatMode = false);

/** The value a name means, in either optical mode; case, spaces, hyphens and underscores do not
    matter. Nothing when no value has that name. */
std::optional<ValueRef> find (const juce::String& name);

/** The registers the value occupies: reading them reads it, writing it writes only them. */
Registers registersOf (ValueRef ref);

/** Whether this device has the value (model, firmware, card, optical mode). */
bool exists (ValueRef ref, const CMidiDevice& device);

/** The value as the device's image holds it (the sample rate of a USB card from its driver). */
Value read (ValueRef ref, CMidiDevice& device);

/** Writes the value through the device's operation; false when the device refused it. */
bool write (ValueRef ref, CMidiDevice& device, Value value);

/** "-6.0 dB", "Word Clock", "on", "-6.0 dB, 64L". */
juce::String text (ValueRef ref, Value value);

/** A level as the readout beside a fader shows it: "off" at -96 dB and below, else the dB figure
    with one decimal and no unit ("-6.0", "12.0"). */
juce::String readoutText (int tenths);

/** The value a text means for this ref (the text forms above, and numbers); nothing when the
    text is no such value or out of range. */
std::optional<Value> parse (ValueRef ref, const juce::String& text);

/** Every value this device has, whole, in table order. */
std::vector<ValueRef> allValues (const CMidiDevice& device);

/** The values (whole) whose bits a register change touched. */
std::vector<ValueRef> valuesChangedBy (const RegisterChange& change);

/** The values a transaction changed, once each, in the order of their first change. */
std::vector<ValueRef> valuesChangedBy (const RegisterTransaction& transaction);

/** Names of a choice family's values by index ("Internal", "+24dBu", "48000 Hz"); empty
    outside the family's range or for other kinds. */
juce::String choiceName (Family family, int index);
} // namespace tavo::values
