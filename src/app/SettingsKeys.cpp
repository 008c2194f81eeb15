/*
 * Builds the keys under which each connection slot is stored.
 */
#include "app/SettingsKeys.h"

namespace tavo::settingsKeys
{
juce::String connectionKey (int slot, const char* suffix)
{
    return "Connection" + juce::String (slot) + "_" + suffix;
}
} // namespace tavo::settingsKeys
