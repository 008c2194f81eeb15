#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

/** Matching names typed by a person against the names of registers and channels. */
namespace tavo
{
/** Names longer than this get no "did you mean": no name of ours is near them, and the edit
    distance grows with the product of the lengths. */
inline constexpr int longestNameToMatch = 64;

/** The number of single-character edits between two texts; a text over longestNameToMatch
    characters is as far as its length from anything. */
inline int editDistance (const juce::String& a, const juce::String& b)
{
    if (a.length() > longestNameToMatch || b.length() > longestNameToMatch)
        return std::max (a.length(), b.length());

    // Indexing a juce::String walks its UTF-8 from the start: take the characters out once.
    auto characters = [] (const juce::String& s)
    {
        std::vector<juce::juce_wchar> v;
        for (auto p = s.getCharPointer(); ! p.isEmpty();)
            v.push_back (p.getAndAdvance());
        return v;
    };
    const auto x = characters (a), y = characters (b);
    std::vector<int> row (y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        row[j] = (int) j;
    for (size_t i = 1; i <= x.size(); ++i)
    {
        int diagonal = row[0];
        row[0] = (int) i;
        for (size_t j = 1; j <= y.size(); ++j)
        {
            const int above = row[j];
            row[j] = std::min ({ above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[y.size()];
}

/** Close enough to suggest: far-off guesses help nobody. */
inline bool closeEnough (int distance, const juce::String& typed) { return distance <= std::max (2, typed.length() / 3); }

/** A name without case, spaces, hyphens or underscores: "Word Clock" matches "word-clock". */
inline juce::String squeezedName (const juce::String& s) { return s.removeCharacters (" -_").toLowerCase(); }
} // namespace tavo
