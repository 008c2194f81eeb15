/*
 * Settles the command line before the application starts. One pass over the arguments either
 * answers at once with an exit code, 0 for help or version and 2 for a refusal, or ends with no
 * value, which tells the caller to start the program. Answers go to out and refusals to err. The
 * values of the web options are only stepped over here, not checked.
 */
#include "app/CommandLine.h"

#include "app/Version.h"
#include "app/WebOption.h"

#include <cstring>

namespace
{
constexpr const char* helpText =
    "Usage: tavo-remote [--headless [--web [ADDRESS:]PORT [--web-token-file FILE]] | --help | --version]\n"
    "\n"
    "Finds the Tavo converters reachable from this computer and shows them in a window,\n"
    "where their state is read and changed. It needs a display; tavoctl reaches the\n"
    "converters from a terminal without one. While it runs, other programs of the user\n"
    "read and change the converters through its control socket,\n"
    "$XDG_RUNTIME_DIR/tavo-remote/control.\n"
    "\n"
    "      --headless serve the converters and the control socket without a window or\n"
    "                 a display, until SIGINT, SIGTERM or SIGHUP\n"
    "      --web [ADDRESS:]PORT\n"
    "                 with --headless, also serve the mixer page for a browser on PORT\n"
    "                 (0: any free port) of ADDRESS (by default 127.0.0.1); an ADDRESS\n"
    "                 other than loopback needs a token, which every request must carry\n"
    "      --web-token-file FILE\n"
    "                 the token, read from FILE; without it, from $TAVO_WEB_TOKEN\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "Settings and log: $XDG_CONFIG_HOME/Vark/ (by default ~/.config/Vark/).\n"
    "See tavo-remote(1), tavoctl(1) and tavo-sim(1).\n";

bool is (const char* argument, const char* shortName, const char* longName)
{
    return std::strcmp (argument, shortName) == 0 || std::strcmp (argument, longName) == 0;
}
} // namespace

namespace tavo
{
// The first argument that settles the matter wins: "--help --bogus" prints the help and gives 0,
// while "--bogus --help" is refused with 2.
std::optional<int> answerCommandLine (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    bool headless = false, web = false;
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        if (is (argument, "-h", "--help"))
        {
            out << helpText;
            return 0;
        }
        if (is (argument, "-V", "--version"))
        {
            out << "tavo-remote " << applicationVersion << "\n";
            return 0;
        }
        if (std::strcmp (argument, "--headless") == 0)
        {
            headless = true;
            continue;
        }
        if (isWebOptionWithValue (argument))
        {
            if (i + 1 >= argc)
            {
                err << "tavo-remote: " << argument << " needs a value (see tavo-remote --help)\n";
                return 2;
            }
            // i moves onto the option's value and the loop then moves past it, so the value is not
            // judged as an option itself, even when it begins with a dash.
            web = true;
            ++i;
            continue;
        }
        // Plain words pass without a message; a lone dash is refused too.
        if (argument[0] == '-')
        {
            err << "tavo-remote: unknown option " << argument << " (see tavo-remote --help)\n";
            return 2;
        }
    }
    // Checked after the loop, so that --web may stand before --headless.
    if (web && ! headless)
    {
        err << "tavo-remote: --web goes with --headless (see tavo-remote --help)\n";
        return 2;
    }
    return std::nullopt;
}
} // namespace tavo
