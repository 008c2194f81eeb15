#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** tavoctl's commands, one row each: the name, the function that runs it, the converters it works
    on and its help. The dispatch, the command line's checks, the --help texts and the manual page
    all come from this table. */
namespace tavo::cli
{
class CommandContext;

/** The converters a command works on. */
enum class Reach
{
    one,         // the only one found, or the one --device chooses
    allOrChosen, // every one found, or the one --device chooses
    allFound,    // every one found; --device is not looked at
    running      // the one chosen, of a running Tavo Remote only: the command has no links of its own
};

struct Command
{
    const char* name;             // "get"
    int (*run) (CommandContext&); // the exit code
    Reach reach;
    bool throughService;              // runs through a running Tavo Remote's control service
    const char* synopsis;             // "get NAME|ADDRESS [COUNT]"
    const char* summary;              // one line
    const char* description;          // paragraphs separated by "\n\n"
    std::vector<const char*> options; // the command's own options, beyond the common ones
};

const std::vector<Command>& commands();

/** The command of this name, or nullptr. */
const Command* findCommand (const juce::String& name);
} // namespace tavo::cli
