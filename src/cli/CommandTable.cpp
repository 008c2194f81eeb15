/*
 * Holds the rows that the parser, the help texts and the manual page read. parseCommandLine looks
 * the command up with findCommand and checks the options seen against its row; the help code in
 * cli/HelpText.cpp walks commands() in row order, which is therefore the order users see. The
 * table is built once, on the first call, and is constant afterwards, so references and pointers
 * into it can be kept by callers while the program runs.
 */
#include "cli/CommandTable.h"

#include "cli/Commands.h"

namespace tavo::cli
{
// A new option in a row needs support elsewhere too. parseCommandLine has to know it, or it fails
// as an unknown option before the row is looked at, and takesValue has to list it if it carries a
// value. optionHelp() needs an entry, or the help and the manual leave the option out without a
// message. The other way round, an option the parser knows but the row lacks is refused with "does
// not take", as "list --raw" is.
const std::vector<Command>& commands()
{
    // Rows are filled by position, in the order of Command's fields, so a field inserted in the
    // middle of the struct shifts the values after it in every row. Adjacent string literals join
    // with nothing between them, so a piece that breaks off within a sentence carries its own
    // trailing space. "\n\n" starts a new paragraph, which both the terminal wrapping and the
    // manual page rely on. The last field is {} for a command that takes the common options alone.
    static const std::vector<Command> table = {
        { "list", runList, Reach::allFound, true,
          "list", "every converter found",
          "Lists every converter found: index, link, display name, model, firmware version and date, "
          "serial number, and the card in the expansion bay with its serial number. Exits 1 when none is found.",
          {} },
        { "get", runGet, Reach::one, true,
          "get NAME|ADDRESS [COUNT]", "read registers",
          "Reads registers from the converter and prints them decoded: levels in dB, clock sources and "
          "rates by name, trims in dBu. NAME is a register name of the register map (REG_CLOCK, "
          "REG_OUT_VOLUME; the prefix may be left out); a name with several values reads them all, "
          "NAME+I reads its value I. ADDRESS is a register number 0..8191. COUNT reads that many "
          "values from there.",
          { "--raw" } },
        { "set", runSet, Reach::one, true,
          "set NAME|ADDRESS VALUE", "write a register and confirm it",
          "Writes one register, reads it back and exits 3 when the converter did not take the value. "
          "Levels take dB (\"-6\", \"-6.5dB\", \"off\" or \"-inf\"), other registers a byte (12, 0x0C, 0b1100); "
          "with --raw every register takes a byte. The converter's own registers (identity, status, "
          "meters) are refused with exit 3.",
          { "--raw" } },
        { "clock", runClock, Reach::one, true,
          "clock [SOURCE] [RATE]", "show or set the sample clock",
          "Without arguments shows the clock source, sample rate and lock state. SOURCE is Internal, "
          "\"Word Clock\", \"Digital In\", \"ADAT In\" or XBay; RATE is 44100, 48000, 88200, 96000, 176400 "
          "or 192000 (or 44.1k ... 192k). Exits 3 when the converter refuses (a card in the expansion "
          "bay that fixes the clock).",
          {} },
        { "volume", runVolume, Reach::one, true,
          "volume OUTPUT [DB]", "show or set an output volume",
          "Sets the volume of an output pair or channel: -96..0 dB, or off (or -inf). Monitor Out and Phones set "
          "their analog level, as the routing page does at first; --digital sets their digital volume.",
          { "--digital" } },
        { "mute", runMute, Reach::one, true,
          "mute OUTPUT [on|off]", "show or set an output mute",
          "Mutes or unmutes an output pair or channel.",
          {} },
        { "mix", runMix, Reach::one, true,
          "mix OUTPUT SOURCE [DB [PAN]]", "show or set the monitor mix",
          "Sets how loud SOURCE is in OUTPUT: -96..+12 dB, or off or -inf (below -59.9 dB is off, as on the "
          "routing page's faders). PAN runs from -128 (left) to 128 (right). For a source pair PAN is "
          "the left source's position and the right one mirrors it, as a linked pair on the routing "
          "page; without PAN a pair goes left to left and right to right, and a single source to the "
          "centre. Without DB, shows the mix.",
          {} },
        { "meters", runMeters, Reach::one, true,
          "meters [--watch] [NAME...]", "input and output levels",
          "Prints input and output levels in dBFS with their peak and clip over one interval; with "
          "--watch, one line per interval until Ctrl-C. NAME limits the list to those sources and "
          "outputs. On the links the converter streams its meters while the command runs and stops at the end; "
          "through a running Tavo Remote the meters come from it.",
          { "--watch", "--interval" } },
        { "dump", runDump, Reach::one, true,
          "dump", "every named register",
          "Reads the converter's registers and prints every register the map names, decoded.",
          { "--raw" } },
        { "scene", runScene, Reach::allOrChosen, true, // a scene covers every converter, as the application's does
          "scene save FILE | scene load FILE [--dry-run] [--only GROUPS] [--no-ramp] | scene slot N [store]",
          "save or load a scene file, or a quick slot",
          "Saves the converters' state to a scene file of Tavo Remote (.trs), or loads one into them: "
          "trims, digital I/O and the whole monitor mixer. The file is the application's: a scene "
          "saved here opens there and the other way round. With --device only that converter is "
          "saved or loaded. Loading prints what changes, value by value and group by group, and what "
          "the scene holds that the converter does not have (skipped); --dry-run prints it and "
          "writes nothing. The pane flags and link masks saved are those of the application's "
          "settings; loading leaves them to the application.\n\n"
          "--only GROUPS loads only those groups, comma-separated, as the application's preview "
          "names them: clock, inputs, digital-io, mixer, outputs, groups, analyser. An output whose "
          "level rises by more than 12 dB, or that is unmuted, is first set to the lower level and "
          "rises in 15 steps over 300 ms once the rest is written (--ramp, the default); --no-ramp "
          "writes it at once.\n\n"
          "Before a load writes anything, each converter's state is saved as a scene in "
          "$XDG_STATE_HOME/Vark/scene-backups (the newest ten of each converter are kept); when the "
          "backup cannot be written the load is not made.\n\n"
          "scene slot N recalls quick slot N (1 to 8) of each converter, as Ctrl+N does in the "
          "application (with the ramp); scene slot N store keeps the converters' state there, as "
          "Ctrl+Shift+N does. The slots are kept in the application's settings file by serial number.\n\n"
          "Through a running Tavo Remote, it reads or writes the file, takes the backups and runs the ramp.",
          { "--dry-run", "--only", "--ramp", "--no-ramp" } },
        { "history", runHistory, Reach::running, true,
          "history", "the changes a running Tavo Remote has seen",
          "Lists the steps of the converter's undo history in the running Tavo Remote, newest first: "
          "when, what and from where (this window, tavoctl or another client, a scene, on the "
          "converter, restored after reconnect), and the steps undone that a redo would do again. "
          "The history lives in Tavo Remote for as long as it runs: without one running there is "
          "none, and the command says so and exits 1.",
          {} },
    };
    return table;
}

// Compares the text exactly, so "Get" and an empty name find nothing. The parser relies on nullptr
// in two places: to report an unknown command and, in commandTakes, to accept no option but
// --help.
const Command* findCommand (const juce::String& name)
{
    // Taken by reference: with a copy, the address returned would be that of a loop variable that
    // is gone once the function returns.
    for (const auto& c : commands())
        if (name == c.name)
            return &c;
    return nullptr;
}
} // namespace tavo::cli
