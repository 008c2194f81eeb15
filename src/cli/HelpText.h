#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The one description of tavoctl's commands and options: the --help texts and the manual page
    are both made from it. */
namespace tavo::cli
{
struct OptionHelp
{
    const char* name;     // "--link"
    const char* argument; // "tcpip|dante|midi|pcie", or "" for a switch
    const char* text;
};

struct CommandHelp
{
    const char* name;                 // "get"
    const char* synopsis;             // "get NAME|ADDRESS [COUNT]"
    const char* summary;              // one line
    const char* description;          // paragraphs separated by "\n\n"
    std::vector<const char*> options; // the command's own options, beyond the common ones
};

const std::vector<CommandHelp>& commandHelp();
const std::vector<OptionHelp>& optionHelp();

/** The help of one command, or nullptr. */
const CommandHelp* findCommandHelp (const juce::String& name);

/** "tavoctl --help". */
juce::String programHelpText();

/** "tavoctl COMMAND --help". */
juce::String commandHelpText (const CommandHelp& command);

/** The manual page tavoctl(1) in roff (man macros), dated with the release date (YYYY-MM-DD). */
juce::String manualPage (const juce::String& version, const juce::String& date);
} // namespace tavo::cli
