#pragma once

#include <optional>
#include <ostream>

namespace tavo
{
/** The program's own options, answered before anything needs a display: --help (-h) and
    --version (-V) print and give 0; --headless and its --web options are left to the
    application (--web without --headless, or without its value, is refused with 2); any other
    option is refused with 2. Nothing when the program is to start (no argument, --headless, or
    arguments that are not options). */
std::optional<int> answerCommandLine (int argc, const char* const* argv, std::ostream& out, std::ostream& err);
} // namespace tavo
