/*
 * Turns the command line into simulator options and supplies the help text. parseCommandLine walks
 * the arguments once, with small parsers that check each value, and stops at the first error.
 * Checks that need the whole line, on the identity and on the chosen role, run after the loop and
 * are skipped when help was asked for. Callers must look at the error text before they use the
 * options, since whatever was read before an error stays in them.
 */
#include "simulator/SimOptions.h"

namespace tavo::sim
{
namespace
{
    bool isIPv4 (const juce::String& text)
    {
        const auto parts = juce::StringArray::fromTokens (text, ".", "");
        if (parts.size() != 4)
            return false;
        // An empty piece, as in 1..2.3, is refused. Three digits at most keep each number small
        // before it is compared with 255.
        for (auto& p : parts)
            if (p.isEmpty() || p.length() > 3 || ! p.containsOnly ("0123456789") || p.getIntValue() > 255)
                return false;
        return true;
    }

    bool parseInt (const juce::String& text, int lowest, int highest, int& out)
    {
        // Nine digits at most stay below 2^31, so the conversion cannot overflow. A minus sign is
        // not in the digit set, so negative numbers fail here and not at the range test.
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
            return false;
        // Written before the range test, so after a false result the target may hold the refused
        // number; callers must report the error and not use it.
        out = text.getIntValue();
        return out >= lowest && out <= highest;
    }

    /** Seconds with an optional fraction ("2", "2.5"), as milliseconds. */
    bool parseSeconds (const juce::String& text, int& ms)
    {
        // The first and last dot are at different places when there are two or more; with no dot
        // both searches give -1 and the text passes.
        if (text.isEmpty() || text.length() > 12 || ! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.'))
            return false;
        const double s = text.getDoubleValue();
        // The upper limit is one day, which is 86,400,000 ms and still fits an int.
        if (s < 0 || s > 86400)
            return false;
        ms = (int) juce::roundToInt (s * 1000.0);
        return true;
    }

    /** "7.4" or "2.5": two numbers 0..255 apart by a dot. */
    bool parsePair (const juce::String& text, int highest, int& a, int& b)
    {
        // Needs exactly two pieces, so 7 and 7.4.1 both fail. The parts are whole numbers, not a
        // decimal fraction: 7.10 gives 7 and 10. The caller sets the upper limit for both.
        const auto parts = juce::StringArray::fromTokens (text, ".", "");
        return parts.size() == 2 && parseInt (parts[0], 0, highest, a) && parseInt (parts[1], 0, highest, b);
    }
} // namespace

ParsedCommandLine parseCommandLine (const juce::StringArray& args)
{
    ParsedCommandLine result;
    // These references point into result, so whatever is written through them is part of the
    // returned value.
    auto& o = result.options;
    auto& id = o.device.identity;
    auto& f = o.device.faults;
    juce::String& error = result.error;

    for (int i = 0; i < args.size() && error.isEmpty(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Looked up for every argument, but used up only when i is moved past it. Otherwise the
        // next turn of the loop reads it as an option of its own.
        const juce::String value = hasValue ? args[i + 1] : juce::String();
        // Takes whatever argument follows, even one that starts with a dash, so --seed -5 gets the
        // message about the allowed numbers.
        auto needValue = [&]() -> bool
        {
            if (! hasValue)
            {
                error = arg + " needs a value";
                return false;
            }
            ++i;
            return true;
        };
        auto intOption = [&] (int lowest, int highest, int& target)
        {
            // When the value is missing, needValue has already set the error, and the && keeps the
            // range message from replacing it.
            if (needValue() && ! parseInt (value, lowest, highest, target))
                error = arg + " takes a number from " + juce::String (lowest) + " to " + juce::String (highest);
        };
        auto serialOption = [&] (SerialNumber& target)
        {
            if (! needValue())
                return;
            if (auto s = SerialNumber::parse (value))
                target = *s;
            else
                error = arg + " takes eight digits such as 22070123 (or none)";
        };

        // Does not end the loop, so a bad argument after --help still sets an error.
        if (arg == "--help" || arg == "-h")
            o.help = true;
        else if (arg == "--tcp")
        {
            o.tcp = true;
            // The address is optional, so needValue does not fit here. In --tcp --verbose the next
            // argument starts with a dash, the default address stays and --verbose is read in its
            // turn.
            if (hasValue && ! value.startsWith ("-"))
            {
                o.tcpAddress = value;
                ++i;
                if (! isIPv4 (o.tcpAddress))
                    error = "--tcp takes an IPv4 address such as 127.0.0.1";
            }
        }
        else if (arg == "--dante")
        {
            if (needValue())
            {
                // The option may be repeated, and each new address stands for one unit, so the
                // same text twice is an error and is not added.
                if (! isIPv4 (value))
                    error = "--dante takes an IPv4 address such as 127.0.0.2";
                else if (o.danteAddresses.contains (value))
                    error = "--dante " + value + " given twice";
                else
                    o.danteAddresses.add (value);
            }
        }
        else if (arg == "--dante-port")
        {
            // parseInt has to come first, because it fills dantePort, which the two comparisons
            // then read.
            if (needValue() && (! parseInt (value, 0, 65535, o.dantePort) || (o.dantePort != 5645 && o.dantePort != 5647)))
                error = "--dante-port takes 5645 or 5647";
        }
        else if (arg == "--model")
            intOption (0, 255, id.model);
        else if (arg == "--variant")
            intOption (0, 255, id.variant);
        else if (arg == "--board")
            intOption (0, 15, id.boardRevision);
        else if (arg == "--firmware")
        {
            if (needValue() && ! parsePair (value, 63, id.firmwareMajor, id.firmwareMinor))
                error = "--firmware takes MAJOR.MINOR, each 0..63";
        }
        else if (arg == "--firmware-date")
        {
            if (needValue())
            {
                if (auto d = FirmwareDate::parse (value))
                    id.firmwareDate = *d;
                else
                    error = "--firmware-date takes YYYY-MM-DD (2000..2127)";
            }
        }
        else if (arg == "--serial")
            serialOption (id.serial);
        else if (arg == "--xbay")
            intOption (0, 255, id.xbayKind);
        else if (arg == "--xbay-serial")
            serialOption (id.xbaySerial);
        else if (arg == "--xbay-version")
        {
            // The first number is the high part, kept in xbayVersion, and the second goes to
            // xbayVersionLo.
            if (needValue() && ! parsePair (value, 255, id.xbayVersion, id.xbayVersionLo))
                error = "--xbay-version takes HIGH.LOW, each 0..255";
        }
        else if (arg == "--xbay-board")
            intOption (0, 255, id.xbayBoard);
        else if (arg == "--xbay-fixes-clock")
            id.xbayFixesClock = true;
        else if (arg == "--rate")
        {
            int rate = 0;
            // Writes to a local int and then copies it. A refused value is copied too, but the
            // error it sets ends the loop.
            intOption (1, 1000, rate);
            o.device.streamRate = rate;
        }
        else if (arg == "--silent")
            f.silent = true;
        else if (arg == "--silent-after" || arg == "--drop-after")
        {
            // Both options share the parsing and differ in the field they fill. Zero is a valid
            // time: pumpLocked takes a dropAfterMs of 0 or more as active, so --drop-after 0 drops
            // at the first pump after connecting.
            int& target = arg == "--silent-after" ? f.silentAfterMs : f.dropAfterMs;
            if (needValue() && ! parseSeconds (value, target))
                error = arg + " takes seconds such as 3 or 2.5";
        }
        else if (arg == "--garbage")
            intOption (1, 64, f.garbageMax);
        else if (arg == "--chunks")
            intOption (1, 64, f.chunkMax);
        else if (arg == "--wrong-range")
            f.wrongRange = true;
        else if (arg == "--delay")
            intOption (0, 60000, f.answerDelayMs);
        else if (arg == "--seed")
        {
            int seed = 0;
            intOption (0, 999999999, seed);
            // At most nine digits and no sign, so the cast loses nothing.
            f.seed = (uint32_t) seed;
        }
        else if (arg == "--record")
        {
            if (needValue())
                o.recordFile = value;
        }
        else if (arg == "--verbose" || arg == "-v")
            o.verbose = true;
        else
            error = "unknown option " + arg;
    }

    // Options may come in any order, so the identity can be judged as a whole only now. Its
    // message takes precedence over the one about a missing role.
    if (error.isEmpty() && ! o.help)
    {
        error = id.validate();
        if (error.isEmpty() && ! o.tcp && o.danteAddresses.isEmpty())
            error = "choose a role: --tcp [ADDRESS] and/or --dante ADDRESS";
    }
    return result;
}

juce::String usageText()
{
    // Defaults, ranges and option names in this text are not taken from the parser, so a change to
    // an option has to be made here as well. In this raw string a closing parenthesis followed
    // directly by a double quote would end the text early.
    return R"(tavo-sim: a simulated Tavo converter for Tavo Remote and its tests.

Usage: tavo-sim [--tcp [ADDRESS]] [--dante ADDRESS ...] [options]

Roles (at least one):
  --tcp [ADDRESS]        redirector role: wait for the beacon "krav" on UDP ADDRESS:5645
                         (default 127.0.0.1), then connect to the sender's TCP port 5646;
                         after the connection ends, wait for the next beacon
  --dante ADDRESS        Dante role: a unit answering datagrams on UDP ADDRESS:5645, replying
                         to the sender's port 5646; repeat for more units (use loopback
                         addresses such as 127.0.0.2, 127.0.0.3)
  --dante-port PORT      5645 (default) or 5647

Identity:
  --model N              49 Tavo (default), 38 Zenith 16, 39 Zenith 8
  --variant N            96 or 97 (models 38 and 39 only)
  --board N              board revision 0..15 (default 4)
  --firmware MAJ.MIN     firmware version (default 7.4)
  --firmware-date DATE   YYYY-MM-DD (default 2024-03-18)
  --serial DIGITS        eight digits, e.g. 22070123, or none
  --xbay KIND            expansion card: 19 MADI, 20 TB, 21 Dante, 22 TB3, 24 HD, 25 FW,
                         50 USB (default 0, empty bay)
  --xbay-serial DIGITS   --xbay-version HI.LO   --xbay-board N
  --xbay-fixes-clock     the card dictates clock source and rate

Streams:
  --rate N               meter and RTA blocks per second (default 30)

Faults:
  --silent               send nothing at all
  --silent-after S       go silent S seconds after start
  --garbage N            1..N stray bytes before every message
  --chunks N             send messages in random pieces of 1..N bytes
  --wrong-range          answer reads with another range
  --delay MS             hold answers back MS milliseconds
  --drop-after S         drop each connection S seconds after it opened
  --seed N               seed for garbage and piece sizes (default 1)

Output:
  --record FILE          append one line per received host message: hex bytes, a tab, and a
                         summary such as "write 27 = 6", "read 1..31", "command 2"
  --verbose, -v          one line per host message and per answer (stream blocks are not shown)
  --help, -h             this text

One line is printed per connection event. Ctrl-C (SIGINT) or SIGTERM stops it.
)";
}
} // namespace tavo::sim
