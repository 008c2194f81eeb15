#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace tavo::service
{
/** The changes of one converter's values as clients see them: each change gets the next number
    of the converter's counter, and the latest ones are kept so that a client coming back with
    the last number it saw can be given what it missed. */
class ChangeLog
{
public:
    static constexpr size_t kept = 1024;

    /** Numbers the change (counter + 1) and keeps it; returns its number. */
    uint64_t add (juce::var change)
    {
        ++last;
        change.getDynamicObject()->setProperty ("counter", (juce::int64) last);
        changes.push_back (change);
        if (changes.size() > kept)
            changes.pop_front();
        return last;
    }

    uint64_t counter() const noexcept { return last; }

    /** The changes after number since, oldest first; nothing when some of them are no longer
        kept or since is a number this log never gave. */
    std::optional<std::vector<juce::var>> since (uint64_t since) const
    {
        if (since > last)
            return std::nullopt;
        const uint64_t oldestKept = last - changes.size() + 1;
        if (since + 1 < oldestKept)
            return std::nullopt;
        return std::vector<juce::var> (changes.end() - (std::ptrdiff_t) (last - since), changes.end());
    }

private:
    uint64_t last = 0;
    std::deque<juce::var> changes;
};
} // namespace tavo::service
