#pragma once

#include <juce_core/juce_core.h>

class CMidiDevice;

/** The monitor mixer part of a scene ("OutputsPane" levels): the analog Monitor Out and Phones
    levels, and for each of the 36 outputs its volume, dim and mute with, inside it, each of the
    28 inputs' gain and mute on that output. Read from and written into the device's registers. */
namespace scenes
{
/** Appends MONITOR_ANALOG, PHONES_ANALOG and the 36 output elements to the pane. */
void saveMixer (CMidiDevice& device, juce::XmlElement& outputsPane);

/** Writes the values of every element present, in the order of the format; missing elements
    and attributes are skipped or read as 0 dB / false. A volume that is not a number is skipped
    (it never becomes 0 dB); one out of range is limited to the control's range. */
void restoreMixer (CMidiDevice& device, const juce::XmlElement& outputsPane);

/** The link mask of a "SourcesPane" or "OutputsPane": its "Link" child's "Value", 0 without the
    attribute, -1 (all pairs linked) without the child, `current` when the value is not a number. */
juce::uint32 linkMaskOf (const juce::XmlElement* pane, juce::uint32 current = 0xFFFFFFFF);

/** Mixer channel of an output element name, input channel of an input name; -1 when unknown. */
int outputChannel (const juce::String& name);
int inputChannel (const juce::String& name);
} // namespace scenes
