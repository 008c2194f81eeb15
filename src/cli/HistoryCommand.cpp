// history: the steps of a converter's undo history in the running Tavo Remote.
#include "cli/Commands.h"

#include "cli/ServiceClient.h"

namespace tavo::cli
{
namespace
{
    /** "14:02:31  Monitor Out L volume  on the converter  -20.0 dB → -6.0 dB". */
    juce::String stepLine (const juce::var& step)
    {
        // The service sends the moment as ISO 8601 text; only the local time of day is printed,
        // without the date.
        const auto time = juce::Time::fromISO8601 (step["time"].toString());
        juce::String line;
        line << time.formatted ("%H:%M:%S") << "  " << step["name"].toString() << "  (" << step["from"].toString() << ")";
        const auto* changes = step["changes"].getArray();
        const int count = (int) step["values"];
        // Only the first change is spelled out, while "values" holds the whole count: a step of 3
        // values ends in ", 2 more". A step without changes keeps just its time, name and origin.
        if (changes != nullptr && ! changes->isEmpty())
        {
            const auto& first = changes->getReference (0);
            // The arrow is not ASCII, so its bytes must go through fromUTF8 to be read as one
            // character.
            line << "  " << first["name"].toString() << " " << first["before"].toString()
                 << juce::String::fromUTF8 (" \xe2\x86\x92 ") << first["after"].toString();
            if (count > 1)
                line << ", " << (count - 1) << " more";
        }
        return line;
    }
} // namespace

int runHistory (CommandContext& c)
{
    if (c.service == nullptr) // tavoctl refuses before this through the links
        return c.fail (exitNoDevice, "no Tavo Remote is running, so there is no history to show");
    int code = exitDone;
    const auto result = c.service->history (code);
    if (! result)
        return code;
    if (c.inv.json)
    {
        // The service's answer is passed on as it came, even when the history is empty, so the
        // plain sentences below never mix into JSON.
        c.out << juce::JSON::toString (*result) << "\n";
        return exitDone;
    }
    const auto* steps = (*result)["steps"].getArray();
    const auto* undone = (*result)["undone"].getArray();
    // A missing "undone" list counts as empty. Both lists are tested because undoing every step
    // leaves none here while Redo still has some.
    if (steps->isEmpty() && (undone == nullptr || undone->isEmpty()))
    {
        c.out << "No changes yet.\n";
        return exitDone;
    }
    for (const auto& step : *steps)
        c.out << stepLine (step) << "\n";
    if (undone != nullptr && ! undone->isEmpty())
    {
        c.out << "Undone (Redo does them again, the first next):\n";
        for (const auto& step : *undone)
            c.out << "  " << stepLine (step) << "\n";
    }
    return exitDone;
}
} // namespace tavo::cli
