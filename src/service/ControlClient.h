#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tavo::service
{
/** One request to the program that owns the control socket, waiting at most timeoutMs for its
    answer: the whole answer message (result or error), or nothing when nobody answered. */
std::optional<juce::var> callService (const juce::File& socket, const juce::String& method,
                                      const juce::var& params = {}, int timeoutMs = 2000);
} // namespace tavo::service
