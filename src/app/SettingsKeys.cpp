#include "app/SettingsKeys.h"

namespace tavo::settingsKeys
{
juce::String connectionKey (int slot, const char* suffix)
{
    return "Connection" + juce::String (slot) + "_" + suffix;
}

int readRtaScale (const juce::PropertySet& settings)
{
    return settings.getIntValue (rtaScale, 3);
}

int readRtaDecayRate (const juce::PropertySet& settings)
{
    const auto rate = settings.getIntValue (rtaDecayRate, 1);
    return rate >= 1 && rate <= 3 ? rate : 1;
}

juce::uint32 readLinkState (const juce::PropertySet& settings, const char* key)
{
    // Read wide, so that both "4294967295" and "-1" give all bits.
    const auto text = settings.getValue (key);
    return text.isEmpty() ? 0xFFFFFFFFu : (juce::uint32) text.getLargeIntValue();
}

void writeLinkState (juce::PropertySet& settings, const char* key, juce::uint32 mask)
{
    settings.setValue (key, juce::String (mask));
}
} // namespace tavo::settingsKeys
