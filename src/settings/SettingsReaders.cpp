/*
 * Turns the text in a juce::PropertySet into typed settings and back, with defaults for missing
 * keys and, for some keys, a fallback for values that make no sense. The link functions form a
 * chain from stored number to mask to the links a scan uses. Converter names pass through one
 * cleaning step on reading and on writing. Names and scene slots are keyed by serial number, so
 * without a serial nothing is read or stored.
 */
#include "settings/SettingsReaders.h"

#include "files/StrictNumbers.h"

namespace tavo::settingsKeys
{
juce::uint8 readValidConnections (const juce::PropertySet& settings)
{
    // The cast keeps the low byte: "258" reads as 2, and "256" as 0, which linksToScan() later
    // replaces with the default mask.
    return (juce::uint8) parseInteger (settings.getValue (validConnections)).value_or (defaultLinkMask);
}

juce::uint8 linksToScan (juce::uint8 mask)
{
    return mask == 0 ? defaultLinkMask : mask;
}

juce::uint8 readLinkMask (const juce::PropertySet& settings)
{
    return linksToScan (readValidConnections (settings));
}

juce::String readTcpipAddress (const juce::PropertySet& settings)
{
    return settings.getValue (tcpipAddress).trim();
}

Page readCurrentPage (const juce::PropertySet& settings)
{
    return settings.getIntValue (currentPage) == (int) Page::analyser ? Page::analyser : Page::routing;
}

void writeCurrentPage (juce::PropertySet& settings, Page page)
{
    settings.setValue (currentPage, (int) page);
}

// getBoolValue() tests the text as a number, so a stored "true" reads as 0 and hides the panel.
bool readShowAdapter (const juce::PropertySet& settings) { return settings.getBoolValue (showAdapter, true); }

bool readShowXBay (const juce::PropertySet& settings) { return settings.getBoolValue (showXBay, false); }

int readRtaScale (const juce::PropertySet& settings) { return settings.getIntValue (rtaScale, 3); }

bool readRtaAutoReset (const juce::PropertySet& settings, bool current)
{
    return settings.getIntValue (rtaAutoReset, current ? 1 : 0) != 0;
}

int readRtaDecayRate (const juce::PropertySet& settings)
{
    const auto rate = settings.getIntValue (rtaDecayRate, 1);
    return rate >= 1 && rate <= 3 ? rate : 1;
}

juce::uint32 readLinkState (const juce::PropertySet& settings, const char* key)
{
    return (juce::uint32) settings.getValue (key, "-1").getLargeIntValue();
}

void writeLinkState (juce::PropertySet& settings, const char* key, juce::uint32 mask)
{
    settings.setValue (key, juce::String (mask));
}

juce::String cleanConverterName (const juce::String& text)
{
    juce::String name;
    // Control characters are dropped, not replaced by a space: "A", a tab and "B" give "AB".
    for (auto c : text)
        if (c >= ' ' && c != 0x7f)
            name << juce::String::charToString (c);
    // The cut can leave a space at the end, hence the second trim: 39 letters, a space and more
    // text end as 39 letters.
    return name.trim().substring (0, maxConverterNameLength).trim();
}

juce::String readConverterName (const juce::PropertySet& settings, const juce::String& serial)
{
    // Cleaned on reading too, so text put in the set by other means still keeps to the limits.
    return serial.isEmpty() ? juce::String() : cleanConverterName (settings.getValue (converterNameKey (serial)));
}

void writeConverterName (juce::PropertySet& settings, const juce::String& serial, const juce::String& name)
{
    if (serial.isEmpty())
        return;
    // Emptiness is tested after cleaning, so a name of spaces alone also removes the key.
    const auto cleaned = cleanConverterName (name);
    if (cleaned.isEmpty())
        settings.removeValue (converterNameKey (serial));
    else
        settings.setValue (converterNameKey (serial), cleaned);
}

juce::String readSceneSlot (const juce::PropertySet& settings, const juce::String& serial, int slot)
{
    if (serial.isEmpty() || slot < 1 || slot > numSceneSlots)
        return {};
    return settings.getValue (sceneSlotKey (serial, slot));
}

void writeSceneSlot (juce::PropertySet& settings, const juce::String& serial, int slot, const juce::String& text)
{
    // Unlike an empty name, empty text keeps its key; it reads back the same as an absent slot.
    if (serial.isNotEmpty() && slot >= 1 && slot <= numSceneSlots)
        settings.setValue (sceneSlotKey (serial, slot), text);
}
} // namespace tavo::settingsKeys
