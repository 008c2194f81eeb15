/*
 * Writes tavoctl's help for the terminal and its manual page as roff source, from the same command
 * table and option texts. The terminal path runs plain text through wrap(), the manual path
 * through roff() and roffParagraphs(). Options are named in commonOptions and in each command's
 * row, and findOption turns a name into its entry of optionHelp(). The functions return strings
 * and print nothing themselves.
 */
#include "cli/HelpText.h"

#include "cli/CommandTable.h"

namespace tavo::cli
{
namespace
{
    // The order here is the order in the help and the manual. The list has to match isCommonOption
    // in cli/CommandLine.cpp, and each name needs an entry in optionHelp() to appear.
    const char* const commonOptions[] = { "--link", "--address", "--device", "--json", "--timeout", "--service", "--direct" };

    const char* const programSummary = "control Tavo converters from the command line";

    const char* const programDescription =
        "tavoctl finds the Tavo converters reachable from this computer, reads and changes their "
        "registers, and loads and saves the scene files of Tavo Remote. It uses the same links, "
        "register names and scene format as the application and needs no display. Outputs and "
        "sources are named as the routing page shows them (\"Monitor Out\", \"Line In\", "
        "\"Play 03+04\"); a single side is \"Line In L\" or \"Play 03\", and a number is a device "
        "channel.\n\n"
        "While Tavo Remote runs (with its window, or as tavo-remote --headless) it holds the links; "
        "every command then goes through it, over its control socket, with the same output and exit "
        "codes, and the window shows the change at once. --direct uses the links themselves, which "
        "find the converters only once Tavo Remote is closed.\n\n"
        "Every command that uses the links ends by telling the converter goodbye as the application does at exit, "
        "also on Ctrl-C, SIGTERM or SIGHUP (a closed terminal), which leaves it out of its reporting mode. "
        "Through Tavo Remote nothing is said to the converter at the end: the running program keeps it.";

    // Two spaces part the codes from their meaning: manualPage() cuts each line there. The single
    // spaces within "129, 130, 143" keep that list of codes whole.
    const char* const exitCodes =
        "0  done\n"
        "1  no such device, or it stopped answering\n"
        "2  usage error, or a file that cannot be read or written\n"
        "3  the device refused a write or did not confirm it\n"
        "129, 130, 143  ended by SIGHUP, Ctrl-C or SIGTERM (meters --watch ends with 0)";

    const char* const files =
        "$XDG_CONFIG_HOME/Vark/TavoRemote.xml (~/.config/Vark/TavoRemote.xml): the application's "
        "settings, read for the links it enables (\"ValidConnections\") and the TCP/IP address "
        "(\"TCPIPAddress\") when --link and --address are not given. tavoctl never writes it.\n"
        "$XDG_RUNTIME_DIR/tavo-remote/control: the control socket of a running Tavo Remote.";

    const char* const examples =
        "tavoctl list\n"
        "tavoctl --address 127.0.0.1 clock Internal 96000\n"
        "tavoctl volume \"Monitor Out\" -12\n"
        "tavoctl mix \"Monitor Out\" \"Play 01+02\" -6\n"
        "tavoctl get REG_CLOCK --json\n"
        "tavoctl scene load studio-a.trs --dry-run\n"
        "tavoctl meters --watch";

    // Fills each line with as many words as fit in width, indent included. A newline in the text
    // ends a paragraph, and an empty paragraph becomes an empty line.
    juce::String wrap (const juce::String& text, int width, const juce::String& indent)
    {
        juce::String out;
        for (const auto& paragraph : juce::StringArray::fromTokens (text, "\n", ""))
        {
            if (paragraph.isEmpty())
            {
                out << "\n";
                continue;
            }
            juce::String line;
            // The double quote as quote character keeps "Monitor Out" in one piece, so a quoted
            // name is not split over two lines. Two spaces in a row give an empty word that adds
            // one space, which is how "0  done" keeps its gap.
            for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", "\""))
            {
                // The 1 is the space before the word: an indent of 6, a line of 65 and a word of 6
                // make 78, which still fits a width of 78. The first word of a line is taken at
                // whatever length, so an over-long word overruns the width.
                if (line.isNotEmpty() && indent.length() + line.length() + 1 + word.length() > width)
                {
                    out << indent << line << "\n";
                    line.clear();
                }
                line << (line.isEmpty() ? "" : " ") << word;
            }
            out << indent << line << "\n";
        }
        return out;
    }

    const OptionHelp* findOption (const juce::String& name)
    {
        for (const auto& o : optionHelp())
            if (name == o.name)
                return &o;
        return nullptr;
    }

    juce::String optionLines (const std::vector<const char*>& names)
    {
        juce::String out;
        for (auto* name : names)
            if (const auto* o = findOption (name))
            {
                // Options without an argument have "" there, and the test spares them a trailing
                // space: "  --json" against "  --timeout S".
                const juce::String head = juce::String ("  ") + o->name + (juce::String (o->argument).isEmpty() ? "" : juce::String (" ") + o->argument);
                out << head << "\n"
                    << wrap (o->text, 78, "      ");
            }
        return out;
    }

    /** Text for roff: backslashes and leading dots or quotes made harmless. */
    juce::String roff (const juce::String& text)
    {
        // Backslashes go first: "a-b" becomes "a\-b". In the other order the backslash just added
        // would be escaped too, giving "a\e-b".
        auto t = text.replace ("\\", "\\e").replace ("-", "\\-");
        juce::String out;
        // Each line gets its newline here, the last one included, so callers can put the next roff
        // request straight after the result.
        for (const auto& line : juce::StringArray::fromLines (t))
            out << (line.startsWithChar ('.') || line.startsWithChar ('\'') ? "\\&" : "") << line << "\n";
        return out;
    }

    // Each newline ends a paragraph and empty ones are dropped. .PP stands only between
    // paragraphs, since the first follows a heading or a .TP tag directly.
    juce::String roffParagraphs (const juce::String& text)
    {
        juce::String out;
        bool first = true;
        for (const auto& paragraph : juce::StringArray::fromTokens (text, "\n", ""))
        {
            if (paragraph.isEmpty())
                continue;
            out << (first ? "" : ".PP\n") << roff (paragraph);
            first = false;
        }
        return out;
    }
} // namespace

// Entries are looked up by name, so their order here does not affect the help or the manual.
const std::vector<OptionHelp>& optionHelp()
{
    static const std::vector<OptionHelp> options = {
        { "--link", "tcpip|dante|midi|pcie", "Look for converters on this link; repeat it for several. Without it, the links enabled in the application's settings, and where they name none, USB, Thunderbolt and Dante, as the application does." },
        { "--address", "A", "The TCP/IP address (or host name) of the converter's redirector; only it is asked. Without it, the address in the application's settings, else the network is searched as the application does." },
        { "--device", "N|NAME", "The converter with index N in the list, or the one named NAME in Tavo Remote (\"Rename Converter...\"); needed when more than one is found." },
        { "--json", "", "Print the result as JSON." },
        { "--timeout", "S", "Give up after S seconds without an answer (default 5)." },
        { "--service", "", "Go through the running Tavo Remote (the application or tavo-remote --headless), and exit 1 when none runs. Its links are used: --link and --address are not looked at. Without --service or --direct, tavoctl goes through Tavo Remote when it runs and uses the links itself when not." },
        { "--direct", "", "Use the links itself even when Tavo Remote runs; that finds the converters only once Tavo Remote is closed." },
        { "--raw", "", "Show and take register values as bytes instead of decoded." },
        { "--dry-run", "", "Print what would change and write nothing." },
        { "--only", "GROUPS", "Load only these groups of a scene: clock, inputs, digital-io, mixer, outputs, groups, analyser, comma-separated." },
        { "--ramp", "", "Raise a scene's output levels that rise by more than 12 dB, or are unmuted, in steps over 300 ms (the default)." },
        { "--no-ramp", "", "Write a scene's output levels at once." },
        { "--watch", "", "Print a line per refresh until Ctrl-C." },
        { "--interval", "S", "Seconds between refreshes, and how long one reading collects peaks (default 0.5)." },
        { "--digital", "", "For Monitor Out and Phones: the digital output volume instead of the analog level." },
        { "--help", "", "Show the help of the program or of a command." },
    };
    return options;
}

juce::String programHelpText()
{
    juce::String out;
    out << "Usage: tavoctl [OPTIONS] COMMAND [ARGUMENTS]\n\n"
        << wrap (programDescription, 78, "") << "\nCommands:\n";
    // paddedRight fills up to 44 characters and does not cut, so scene's longer synopsis pushes
    // its summary to the right.
    for (const auto& c : commands())
        out << "  " << juce::String (c.synopsis).paddedRight (' ', 44) << " " << c.summary << "\n";
    out << "\nOptions of every command:\n"
        << optionLines ({ std::begin (commonOptions), std::end (commonOptions) });
    out << "\nExit status:\n"
        << wrap (exitCodes, 78, "  ");
    out << "\n'tavoctl COMMAND --help' describes a command; 'man tavoctl' has it all.\n";
    return out;
}

juce::String commandHelpText (const Command& c)
{
    juce::String out;
    out << "Usage: tavoctl [OPTIONS] " << c.synopsis << "\n\n"
        << wrap (c.description, 78, "");
    if (! c.options.empty())
        out << "\nOptions:\n"
            << optionLines (c.options);
    out << "\nOptions of every command:\n"
        << optionLines ({ std::begin (commonOptions), std::end (commonOptions) });
    return out;
}

// Version and date come from the caller, so the page depends on nothing but them, the texts above
// and the command table.
juce::String manualPage (const juce::String& version, const juce::String& date)
{
    juce::String out;
    out << ".TH TAVOCTL 1 \"" << date << "\" \"Tavo Remote " << version << "\" \"User Commands\"\n"
        << ".SH NAME\ntavoctl \\- " << roff (programSummary)
        << ".SH SYNOPSIS\n.B tavoctl\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n"
        << ".SH DESCRIPTION\n"
        << roffParagraphs (programDescription)
        << ".SH COMMANDS\n";
    for (const auto& c : commands())
    {
        // The newline that roff() adds ends the .B line, which is the tag of the .TP entry; the
        // description after it becomes the entry's body.
        out << ".TP\n.B " << roff (c.synopsis) << roffParagraphs (c.description);
        // .RS and .RE set each option one level deeper than its command. The pair has to stay
        // balanced, or the commands that follow would be indented too.
        for (auto* name : c.options)
            if (const auto* o = findOption (name))
                out << ".RS\n.TP\n.B " << roff (juce::String (o->name) + " " + o->argument) << roff (o->text) << ".RE\n";
    }
    out << ".SH OPTIONS\n";
    for (auto* name : commonOptions)
        if (const auto* o = findOption (name))
            out << ".TP\n.B " << roff (juce::String (o->name) + " " + o->argument) << roff (o->text);
    out << ".SH EXIT STATUS\n";
    for (const auto& line : juce::StringArray::fromLines (exitCodes))
        out << ".TP\n.B " << roff (line.upToFirstOccurrenceOf ("  ", false, false)) << roff (line.fromFirstOccurrenceOf ("  ", false, false).trim());
    // .nf and .fi turn line filling off and on again, so each example stays on its own line
    // instead of running into a paragraph.
    out << ".SH FILES\n"
        << roffParagraphs (files) << ".SH EXAMPLES\n.nf\n"
        << roff (examples) << ".fi\n"
        << ".SH SEE ALSO\n.BR tavo-remote (1),\n.BR tavo-sim (1)\n";
    return out;
}
} // namespace tavo::cli
