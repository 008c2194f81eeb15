#pragma once

#include <juce_core/juce_core.h>

namespace tavo::osc
{
/** Where OSC listens and whom it hears. */
struct OscConfig
{
    juce::String address = "127.0.0.1"; // an IPv4 address of this computer, 0.0.0.0 for all
    int port = 0;                       // 0: any free port (port() says which)
    /** The senders heard besides this computer itself, by IPv4 address. A listener on another
        address than loopback needs at least one. */
    juce::StringArray allowed;
};
} // namespace tavo::osc
