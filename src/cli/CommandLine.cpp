/*
 * Turns tavoctl's words into a ParsedInvocation in one pass, followed by checks that need the
 * whole line. Each word is sorted as positional or option; an option stores its setting in the
 * Invocation at once and its name in a list. Since the command may come after its options, that
 * list is compared with the command's row in the table only after the loop. The first usage error
 * ends the parse.
 */
#include "cli/CommandLine.h"

#include "cli/CommandTable.h"
#include "devices/manager/CMidiConnections.h"
#include "files/StrictNumbers.h"

#include <algorithm>

namespace tavo::cli
{
namespace
{
    // Judges by the first two characters, so "-6.5dB" and "-.5" count as values whatever follows;
    // "-inf" has to match as a whole word, in upper or lower case.
    bool looksLikeValue (const juce::String& word)
    {
        return word.length() > 1 && word[0] == '-' && (juce::CharacterFunctions::isDigit (word[1]) || word[1] == '.' || word.equalsIgnoreCase ("-inf"));
    }

    // A new option with a value has to be listed here: otherwise its "=" form is refused and, in
    // the other form, the value is read as a positional word.
    bool takesValue (const juce::String& option)
    {
        return option == "--link" || option == "--address" || option == "--device" || option == "--timeout" || option == "--interval" || option == "--only";
    }

    // Accepts more than 0 and up to 86400 inclusive: "0.5" passes, "0" and "86401" give none.
    std::optional<double> seconds (const juce::String& text)
    {
        const auto s = parseDecimal (text);
        if (! s || *s <= 0.0 || *s > 86400.0)
            return {};
        return s;
    }

    /** The options a command takes beyond the common ones. */
    bool commandTakes (const juce::String& command, const juce::String& option)
    {
        if (option == "--help")
            return true;
        const auto* c = findCommand (command);
        return c != nullptr && std::any_of (c->options.begin(), c->options.end(), [&] (const char* o)
                                            { return option == o; });
    }

    // The same names stand in commonOptions in cli/HelpText.cpp; keep the two lists in step, or
    // the help and the check after the parse disagree.
    bool isCommonOption (const juce::String& option)
    {
        return option == "--link" || option == "--address" || option == "--device" || option == "--json" || option == "--timeout" || option == "--service" || option == "--direct";
    }
} // namespace

juce::uint8 linkBitOf (const juce::String& name)
{
    if (name == "tcpip")
        return CMidiConnections::tcpipBit;
    if (name == "dante")
        return CMidiConnections::danteBit;
    if (name == "midi")
        return CMidiConnections::midiPortsBit;
    if (name == "pcie")
        return CMidiConnections::pcieBit;
    return 0;
}

ParsedInvocation parseCommandLine (const juce::StringArray& arguments)
{
    ParsedInvocation parsed;
    auto& inv = parsed.invocation;
    juce::StringArray optionsSeen;
    bool optionsEnded = false;

    auto fail = [&parsed] (const juce::String& message)
    {
        parsed.error = message;
        return parsed;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto word = arguments[i];

        if (optionsEnded || ! word.startsWith ("-") || looksLikeValue (word) || word == "-")
        {
            if (inv.command.isEmpty())
                inv.command = word;
            else
                inv.arguments.add (word);
            continue;
        }
        if (word == "--")
        {
            optionsEnded = true;
            continue;
        }

        juce::String value;
        if (word.contains ("="))
        {
            value = word.fromFirstOccurrenceOf ("=", false, false);
            word = word.upToFirstOccurrenceOf ("=", false, false);
            if (! takesValue (word))
                return fail ("option " + word + " takes no value");
        }
        else if (takesValue (word))
        {
            if (i + 1 >= arguments.size())
                return fail ("option " + word + " needs a value");
            // Stepping i past the value keeps the loop from reading it again as a word of its own.
            // The value is not tested for a leading '-', so "--timeout -1" reaches seconds(),
            // which refuses it.
            value = arguments[++i];
        }

        // Folded before it is recorded, since the check after the loop knows --help but not -h.
        if (word == "-h")
            word = "--help";
        optionsSeen.add (word);

        if (word == "--help")
            inv.help = true;
        else if (word == "--version")
            inv.version = true;
        else if (word == "--json")
            inv.json = true;
        else if (word == "--raw")
            inv.raw = true;
        else if (word == "--dry-run")
            inv.dryRun = inv.sceneLoad.dryRun = true;
        else if (word == "--only")
        {
            juce::String error;
            const auto groups = scenes::parseGroups (value, error);
            if (! groups)
                return fail ("--only: " + error);
            // A second --only replaces the groups of the first instead of adding to them.
            inv.sceneLoad.groups = *groups;
        }
        else if (word == "--ramp" || word == "--no-ramp")
        {
            if (optionsSeen.contains (word == "--ramp" ? "--no-ramp" : "--ramp"))
                return fail ("--ramp and --no-ramp exclude each other");
            inv.sceneLoad.ramp = word == "--ramp";
        }
        else if (word == "--watch")
            inv.watch = true;
        else if (word == "--digital")
            inv.digital = true;
        else if (word == "--service" || word == "--direct")
        {
            const auto path = word == "--service" ? Path::service : Path::direct;
            if (inv.path != Path::automatic && inv.path != path)
                return fail ("--service and --direct exclude each other");
            inv.path = path;
        }
        else if (word == "--link")
        {
            if (linkBitOf (value) == 0)
                return fail ("unknown link \"" + value + "\"; use tcpip, dante, midi or pcie");
            inv.links.addIfNotAlreadyThere (value);
        }
        else if (word == "--address")
        {
            if (value.trim().isEmpty())
                return fail ("--address needs an address");
            inv.address = value.trim();
        }
        else if (word == "--device")
        {
            // A number of up to three digits is an index; anything else names a converter.
            if (value.trim().isEmpty())
                return fail ("--device takes a device index or a converter's name (see tavoctl list)");
            // An empty value has to be refused before this point, since containsOnly is true for
            // empty text and getIntValue would make it index 0. "12" becomes index 12, "1234" a
            // name.
            if (value.containsOnly ("0123456789") && value.length() <= 3)
                inv.device = value.getIntValue();
            else
                inv.deviceName = value.trim();
        }
        else if (word == "--timeout" || word == "--interval")
        {
            const auto s = seconds (value);
            if (! s)
                return fail (word + " takes a number of seconds");
            (word == "--timeout" ? inv.timeoutSeconds : inv.intervalSeconds) = *s;
        }
        else
            return fail ("unknown option " + word);
    }

    // Without a command, --help or --version has to be there. The return below skips the option
    // check, which needs a command's table row.
    if (inv.command.isEmpty())
    {
        if (! inv.help && ! inv.version)
            return fail ("no command given");
        return parsed;
    }

    if (findCommand (inv.command) == nullptr)
        return fail ("unknown command \"" + inv.command + "\"");

    // Unknown options have already failed in the loop; what is caught here is a known option on
    // the wrong command: "--raw list" fails while "--raw get" passes.
    for (const auto& option : optionsSeen)
        if (! isCommonOption (option) && ! commandTakes (inv.command, option) && option != "--version")
            return fail (inv.command + " does not take " + option);

    return parsed;
}
} // namespace tavo::cli
