#pragma once

#include "settings/Page.h"
#include "settings/SettingsKeys.h"

/** What each key of the settings file means when read: its default and its rule for text that is
    missing or out of range. The application and tavoctl both read through these, so that one
    file means the same to both. */
namespace tavo::settingsKeys
{
//==============================================================================
// The links and the TCP/IP address

/** The links scanned when the settings name none: PCIe/Thunderbolt (0x02), USB (0x04) and Dante
    (0x08), in the device manager's link bits. */
inline constexpr juce::uint8 defaultLinkMask = 0x0E;

/** "ValidConnections" as the application keeps it: the low byte of a number; absent or not a
    number is defaultLinkMask. 0 is kept as 0 (see linksToScan). */
juce::uint8 readValidConnections (const juce::PropertySet& settings);

/** The links a scan looks on for a kept mask: 0 names no link, so it scans the default ones. */
juce::uint8 linksToScan (juce::uint8 validConnections);

/** The links a scan looks on for these settings: linksToScan (readValidConnections (settings)). */
juce::uint8 readLinkMask (const juce::PropertySet& settings);

/** "TCPIPAddress": the address (or host name) of the one converter asked over TCP/IP, without the
    spaces around it; empty (also when absent) to search the network. */
juce::String readTcpipAddress (const juce::PropertySet& settings);

//==============================================================================
// The main component's pane state

/** "CurrentPage": 1 is the analyser page; absent or anything else is the routing page. */
Page readCurrentPage (const juce::PropertySet& settings);
void writeCurrentPage (juce::PropertySet& settings, Page page);

/** "ShowAdapter" and "ShowXBay": a number other than 0 shows the panel; absent, the adapter panel
    shows and the XBay panel does not, as in a new window. */
bool readShowAdapter (const juce::PropertySet& settings);
bool readShowXBay (const juce::PropertySet& settings);

//==============================================================================
// The device pages' keys

/** "RTAScale": 3 when absent. */
int readRtaScale (const juce::PropertySet& settings);

/** "RTAAutoReset": 0 or not; the current flag when absent. */
bool readRtaAutoReset (const juce::PropertySet& settings, bool current);

/** "RTADecayRate": 1, 2 or 3; absent or any other value reads as 1. */
int readRtaDecayRate (const juce::PropertySet& settings);

/** "InputsLinkState" or "OutputsLinkState": an unsigned 32-bit mask stored in decimal; all bits
    set when absent. Read wide, so that both "4294967295" and "-1" give all bits. */
juce::uint32 readLinkState (const juce::PropertySet& settings, const char* key);
void writeLinkState (juce::PropertySet& settings, const char* key, juce::uint32 mask);

//==============================================================================
// The names given with "Rename Converter..."

inline constexpr int maxConverterNameLength = 40;

/** A name as it is kept: trimmed, without control characters, at most maxConverterNameLength long. */
juce::String cleanConverterName (const juce::String& text);

/** The name of the converter with this printed serial number; empty when it has none (or no serial). */
juce::String readConverterName (const juce::PropertySet& settings, const juce::String& serial);

/** Names the converter; an empty name removes the key. */
void writeConverterName (juce::PropertySet& settings, const juce::String& serial, const juce::String& name);

//==============================================================================
// The quick scene slots

/** The text kept in slot 1..8 of the converter with this printed serial number; empty when the
    slot is empty, out of range or the converter has no serial. What the text holds is read by
    scenes/SceneSlots.h. */
juce::String readSceneSlot (const juce::PropertySet& settings, const juce::String& serial, int slot);
/** Keeps the text in the slot (nothing without a serial or out of range). */
void writeSceneSlot (juce::PropertySet& settings, const juce::String& serial, int slot, const juce::String& text);
} // namespace tavo::settingsKeys
