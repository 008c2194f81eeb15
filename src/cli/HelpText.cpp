#include "cli/HelpText.h"

namespace tavo::cli
{
namespace
{
    const char* const commonOptions[] = { "--link", "--address", "--device", "--json", "--timeout" };

    const char* const programSummary = "control Tavo converters from the command line";

    const char* const programDescription =
        "tavoctl finds the Tavo converters reachable from this computer, reads and changes their "
        "registers, and loads and saves the scene files of Tavo Remote. It uses the same links, "
        "register names and scene format as the application and needs no display. Outputs and "
        "sources are named as the routing page shows them (\"Monitor Out\", \"Line In\", "
        "\"Play 03+04\"); a single side is \"Line In L\" or \"Play 03\", and a number is a device "
        "channel.\n\n"
        "Every command ends by telling the converter goodbye as the application does at exit, "
        "also on Ctrl-C, SIGTERM or SIGHUP (a closed terminal), which leaves it out of its reporting mode.";

    const char* const exitCodes =
        "0  done\n"
        "1  no such device, or it stopped answering\n"
        "2  usage error, or a file that cannot be read or written\n"
        "3  the device refused a write or did not confirm it\n"
        "129, 130, 143  ended by SIGHUP, Ctrl-C or SIGTERM (meters --watch ends with 0)";

    const char* const files =
        "$XDG_CONFIG_HOME/Vark/TavoRemote.xml (~/.config/Vark/TavoRemote.xml): the application's "
        "settings, read for the links it enables (\"ValidConnections\") and the TCP/IP address "
        "(\"TCPIPAddress\") when --link and --address are not given. tavoctl never writes it.";

    const char* const examples =
        "tavoctl list\n"
        "tavoctl --address 127.0.0.1 clock Internal 96000\n"
        "tavoctl volume \"Monitor Out\" -12\n"
        "tavoctl mix \"Monitor Out\" \"Play 01+02\" -6\n"
        "tavoctl get REG_CLOCK --json\n"
        "tavoctl scene load studio-a.trs --dry-run\n"
        "tavoctl meters --watch";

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
            for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", "\""))
            {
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
                const juce::String head = juce::String ("  ") + o->name + (juce::String (o->argument).isEmpty() ? "" : juce::String (" ") + o->argument);
                out << head << "\n"
                    << wrap (o->text, 78, "      ");
            }
        return out;
    }

    /** Text for roff: backslashes and leading dots or quotes made harmless. */
    juce::String roff (const juce::String& text)
    {
        auto t = text.replace ("\\", "\\e").replace ("-", "\\-");
        juce::String out;
        for (const auto& line : juce::StringArray::fromLines (t))
            out << (line.startsWithChar ('.') || line.startsWithChar ('\'') ? "\\&" : "") << line << "\n";
        return out;
    }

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

const std::vector<OptionHelp>& optionHelp()
{
    static const std::vector<OptionHelp> options = {
        { "--link", "tcpip|dante|midi|pcie", "Look for converters on this link; repeat it for several. Without it, the links enabled in the application's settings, else TCP/IP." },
        { "--address", "A", "The TCP/IP address (or host name) of the converter's redirector; only it is asked. Without it, the address in the application's settings, else the network is searched as the application does." },
        { "--device", "N|NAME", "The converter with index N in the list, or the one named NAME in Tavo Remote (\"Rename Converter...\"); needed when more than one is found." },
        { "--json", "", "Print the result as JSON." },
        { "--timeout", "S", "Give up after S seconds without an answer (default 5)." },
        { "--raw", "", "Show and take register values as bytes instead of decoded." },
        { "--dry-run", "", "Print what would change, register by register, and write nothing." },
        { "--watch", "", "Print a line per refresh until Ctrl-C." },
        { "--interval", "S", "Seconds between refreshes, and how long one reading collects peaks (default 0.5)." },
        { "--digital", "", "For Monitor Out and Phones: the digital output volume instead of the analog level." },
        { "--help", "", "Show the help of the program or of a command." },
    };
    return options;
}

const std::vector<CommandHelp>& commandHelp()
{
    static const std::vector<CommandHelp> commands = {
        { "list", "list", "every converter found", "Lists every converter found: index, link, display name, model, firmware version and date, "
                                                   "serial number, and the card in the expansion bay with its serial number. Exits 1 when none is found.",
          {} },
        { "get", "get NAME|ADDRESS [COUNT]", "read registers", "Reads registers from the converter and prints them decoded: levels in dB, clock sources and "
                                                               "rates by name, trims in dBu. NAME is a register name of the register map (REG_CLOCK, "
                                                               "REG_OUT_VOLUME; the prefix may be left out); a name with several values reads them all, "
                                                               "NAME+I reads its value I. ADDRESS is a register number 0..8191. COUNT reads that many "
                                                               "values from there.",
          { "--raw" } },
        { "set", "set NAME|ADDRESS VALUE", "write a register and confirm it", "Writes one register, reads it back and exits 3 when the converter did not take the value. "
                                                                              "Levels take dB (\"-6\", \"-6.5dB\", \"off\" or \"-inf\"), other registers a byte (12, 0x0C, 0b1100); "
                                                                              "with --raw every register takes a byte. The converter's own registers (identity, status, "
                                                                              "meters) are refused with exit 3.",
          { "--raw" } },
        { "clock", "clock [SOURCE] [RATE]", "show or set the sample clock", "Without arguments shows the clock source, sample rate and lock state. SOURCE is Internal, "
                                                                            "\"Word Clock\", \"Digital In\", \"ADAT In\" or XBay; RATE is 44100, 48000, 88200, 96000, 176400 "
                                                                            "or 192000 (or 44.1k ... 192k). Exits 3 when the converter refuses (a card in the expansion "
                                                                            "bay that fixes the clock).",
          {} },
        { "volume", "volume OUTPUT [DB]", "show or set an output volume", "Sets the volume of an output pair or channel: -96..0 dB, or off (or -inf). Monitor Out and Phones set "
                                                                          "their analog level, as the routing page does at first; --digital sets their digital volume.",
          { "--digital" } },
        { "mute", "mute OUTPUT [on|off]", "show or set an output mute", "Mutes or unmutes an output pair or channel.", {} },
        { "mix", "mix OUTPUT SOURCE [DB [PAN]]", "show or set the monitor mix", "Sets how loud SOURCE is in OUTPUT: -96..+12 dB, or off or -inf (below -59.9 dB is off, as on the "
                                                                                "routing page's faders). PAN runs from -128 (left) to 128 (right). For a source pair PAN is "
                                                                                "the left source's position and the right one mirrors it, as a linked pair on the routing "
                                                                                "page; without PAN a pair goes left to left and right to right, and a single source to the "
                                                                                "centre. Without DB, shows the mix.",
          {} },
        { "meters", "meters [--watch] [NAME...]", "input and output levels", "Prints input and output levels in dBFS with their peak and clip over one interval; with "
                                                                             "--watch, one line per interval until Ctrl-C. NAME limits the list to those sources and "
                                                                             "outputs. The converter streams its meters while the command runs and stops at the end.",
          { "--watch", "--interval" } },
        { "dump", "dump", "every named register", "Reads the converter's registers and prints every register the map names, decoded.", { "--raw" } },
        { "scene", "scene save FILE | scene load FILE [--dry-run]", "save or load a scene file",
          "Saves the converters' state to a scene file of Tavo Remote (.trs), or loads one into them: "
          "trims, digital I/O and the whole monitor mixer. The file is the application's: a scene "
          "saved here opens there and the other way round. With --device only that converter is "
          "saved or loaded. --dry-run prints what loading would change, register by register, and "
          "writes nothing. The pane flags and link masks saved are those of the application's "
          "settings; loading leaves them to the application.",
          { "--dry-run" } },
    };
    return commands;
}

const CommandHelp* findCommandHelp (const juce::String& name)
{
    for (const auto& c : commandHelp())
        if (name == c.name)
            return &c;
    return nullptr;
}

juce::String programHelpText()
{
    juce::String out;
    out << "Usage: tavoctl [OPTIONS] COMMAND [ARGUMENTS]\n\n"
        << wrap (programDescription, 78, "") << "\nCommands:\n";
    for (const auto& c : commandHelp())
        out << "  " << juce::String (c.synopsis).paddedRight (' ', 44) << " " << c.summary << "\n";
    out << "\nOptions of every command:\n"
        << optionLines ({ std::begin (commonOptions), std::end (commonOptions) });
    out << "\nExit status:\n"
        << wrap (exitCodes, 78, "  ");
    out << "\n'tavoctl COMMAND --help' describes a command; 'man tavoctl' has it all.\n";
    return out;
}

juce::String commandHelpText (const CommandHelp& c)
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

juce::String manualPage (const juce::String& version, const juce::String& date)
{
    juce::String out;
    out << ".TH TAVOCTL 1 \"" << date << "\" \"Tavo Remote " << version << "\" \"User Commands\"\n"
        << ".SH NAME\ntavoctl \\- " << roff (programSummary)
        << ".SH SYNOPSIS\n.B tavoctl\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n"
        << ".SH DESCRIPTION\n"
        << roffParagraphs (programDescription)
        << ".SH COMMANDS\n";
    for (const auto& c : commandHelp())
    {
        out << ".TP\n.B " << roff (c.synopsis) << roffParagraphs (c.description);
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
    out << ".SH FILES\n"
        << roff (files) << ".SH EXAMPLES\n.nf\n"
        << roff (examples) << ".fi\n"
        << ".SH SEE ALSO\n.BR tavo-remote (1),\n.BR tavo-sim (1)\n";
    return out;
}
} // namespace tavo::cli
