#pragma once

#include <juce_osc/juce_osc.h>

#include <optional>
#include <vector>

/** How a value travels in OSC: the arguments a message gives to set it, and the messages that
    report it. A level is a float in dB (-96 and below is off), a switch an int 0 or 1 (a float
    0.0 or 1.0 too), a choice an int index or its name, a mix value its gain in dB, its pan a float
    -1 (left) .. 1 (right) at PATH/pan; any value also takes its text ("off", "Word Clock"). */
namespace tavo::osc
{
/** The value's text for the control service's set, from a message's arguments; the mix pan or
    gain given alone is completed with the other half of the current value (currentText, the
    value as the service gives it: number and pan). */
struct SetText
{
    juce::String text;  // the value as the control service reads a set's value
    juce::String error; // not empty: refused, and why
};

/** A mix value's current gain (tenths) and pan, for a set that gives one of them. */
struct MixNow
{
    int tenths = 0;
    int pan = 0;
};

/** The set a message's arguments mean for the value named (whole; panOnly for PATH/pan). */
SetText setTextFor (const juce::String& valueName, const juce::OSCMessage& message, bool panOnly, std::optional<MixNow> now);

/** Whether a value of this name is a whole mix value: its gain and pan are set apart, so a set
    of one needs the other's current value. */
bool isWholeMix (const juce::String& valueName);

/** The messages that report a value at this address: one; a whole mix value also its pan at
    ADDRESS/pan. number and pan as the control service gives them, text its text. */
std::vector<juce::OSCMessage> reportOf (const juce::String& address, const juce::String& valueName, int number, int pan, const juce::String& text);
} // namespace tavo::osc
