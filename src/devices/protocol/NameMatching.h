#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

/** Matching names typed by a person against the names of registers and channels. */
namespace tavo
{
/** The number of single-character edits between two texts. */
inline int editDistance (const juce::String& a, const juce::String& b)
{
    std::vector<int> row ((size_t) b.length() + 1);
    for (int j = 0; j <= b.length(); ++j)
        row[(size_t) j] = j;
    for (int i = 1; i <= a.length(); ++i)
    {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.length(); ++j)
        {
            const int above = row[(size_t) j];
            row[(size_t) j] = std::min ({ above + 1, row[(size_t) j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[(size_t) b.length()];
}

/** Close enough to suggest: far-off guesses help nobody. */
inline bool closeEnough (int distance, const juce::String& typed) { return distance <= std::max (2, typed.length() / 3); }

/** A name without case, spaces, hyphens or underscores: "Word Clock" matches "word-clock". */
inline juce::String squeezedName (const juce::String& s) { return s.removeCharacters (" -_").toLowerCase(); }
} // namespace tavo
