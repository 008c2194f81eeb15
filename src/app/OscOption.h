#pragma once

#include "settings/RemoteSettings.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace tavo
{
/** tavo-remote --headless --osc [ADDRESS:]PORT: OSC to serve whatever the settings file says,
    on PORT (0: any free port) of ADDRESS (127.0.0.1 unless given; another address hears only the
    settings' allowed senders). */
struct OscOption
{
    bool given = false;
    juce::String address = settingsKeys::loopbackInterface;
    int port = 0;
    juce::String error; // not empty: the option cannot be used
};

OscOption readOscOption (const juce::StringArray& arguments);
} // namespace tavo
