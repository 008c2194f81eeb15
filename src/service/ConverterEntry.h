#pragma once

#include <juce_core/juce_core.h>

#include <optional>

class CMidiDevice;

namespace tavo::service
{
/** What a converter is, as the control service's list and get describe it and tavoctl's list
    prints it: the one place its JSON members are named. */
struct ConverterEntry
{
    juce::String converter;    // the protocol's name for it: the serial number, or "link N"
    juce::String name;         // as the converter names itself
    juce::String link;         // "PCIe", "USB", "Dante", "TCP/IP"
    int modelCode = 0;
    juce::String firmware;     // "7.4"
    juce::String firmwareDate; // "2024-05-01", or empty when the firmware does not say
    juce::String serial;       // empty when it has none
    int xbayKind = 0;          // the card in the expansion bay; 0 empty
    juce::String xbaySerial;
    juce::String lock;         // the clock: "locked", "locking", "not locked", "out of range"
    bool opticalOutAdat = false; // names channels 8..15 ADAT Out rather than SPDIF

    static ConverterEntry of (CMidiDevice& device, const juce::String& key);

    /** The members of a list entry. */
    juce::var toJson() const;

    /** An entry from a list entry; nothing when the converter member is missing. */
    static std::optional<ConverterEntry> fromJson (const juce::var& json);
};
} // namespace tavo::service
