#pragma once

#include "remote/web/WebRemote.h"

#include <optional>

namespace tavo
{
/** tavo-remote --headless --web [ADDRESS:]PORT [--web-token-file FILE]: the web remote to start
    beside the control socket. The token comes from the file, else from $TAVO_WEB_TOKEN, never
    from the command line, where any user's `ps` shows it. */
struct WebOption
{
    std::optional<remote::WebRemoteConfig> config; // none: no web remote
    juce::String error;                            // not empty: the options cannot be used
};

WebOption readWebOption (const juce::StringArray& arguments);

/** Whether an option takes the next argument as its value. */
bool isWebOptionWithValue (const char* argument);
} // namespace tavo
