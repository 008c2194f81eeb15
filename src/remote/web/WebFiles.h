#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace tavo::remote
{
/** A file of the mixer page, compiled into the program. */
struct WebFile
{
    std::string_view data;
    const char* contentType = nullptr;
};

/** The file a request path names ("/" is the page itself); nullopt for any other path. */
std::optional<WebFile> webFile (const juce::String& path);
} // namespace tavo::remote
