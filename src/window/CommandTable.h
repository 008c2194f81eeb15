#pragma once

#include "window/CommandIds.h"

/** Texts and default keys of every command, and the order in which they are registered. */
namespace CommandTable
{
/** Every command id: table order, ascending within each group, quit last. */
juce::Array<juce::CommandID> allCommands();

/** Fills name, description, category "General" and the default key; leaves flags alone.
    Returns false for an id that is not a command of the window. */
bool describe (juce::CommandID id, juce::ApplicationCommandInfo& info);
} // namespace CommandTable
