#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The link buttons of a panel's pairs and what they say: a linked pair moves both strips
    together. One rule for both panels: a click toggles its pair, or every pair with Ctrl or all
    three mouse buttons; the settings and scenes keep the row as a mask, bit p for pair p. */
class LinkRow
{
public:
    /** pairs pairs, all linked. */
    explicit LinkRow (int pairs);

    /** Pairs that stay linked whatever is asked (a pair on the analog attenuator). */
    std::function<bool (int pair)> staysLinked;

    /** The button that shows pair's link; it follows the row without notification. */
    void attach (int pair, juce::Button& button);

    bool isLinked (int pair) const { return linked[(size_t) pair]; }
    void setLinked (int pair, bool on);

    /** The user clicked pair's link button. */
    void clicked (int pair);

    juce::uint32 mask() const;
    void setMask (juce::uint32 mask);

private:
    std::vector<bool> linked;
    std::vector<juce::Button*> buttons;
};
