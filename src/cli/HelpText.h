#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** tavoctl's --help texts and manual page, made from the command table (cli/CommandTable.h) and
    the one description of the options here. */
namespace tavo::cli
{
struct Command;

struct OptionHelp
{
    const char* name;     // "--link"
    const char* argument; // "tcpip|dante|midi|pcie", or "" for a switch
    const char* text;
};

const std::vector<OptionHelp>& optionHelp();

/** "tavoctl --help". */
juce::String programHelpText();

/** "tavoctl COMMAND --help". */
juce::String commandHelpText (const Command& command);

/** The manual page tavoctl(1) in roff (man macros), dated with the release date (YYYY-MM-DD). */
juce::String manualPage (const juce::String& version, const juce::String& date);
} // namespace tavo::cli
