/*
 * Keeps one link flag per pair and copies each change to the attached button. Clicks and masks
 * both pass through setLinked, which applies staysLinked, so a zero bit cannot unlink such a pair.
 */
#include "ui/routing/LinkRow.h"

#include "ui/attachments/Gesture.h"

LinkRow::LinkRow (int pairs)
    : linked ((size_t) pairs, true)
    , buttons ((size_t) pairs, nullptr)
{
}

void LinkRow::attach (int pair, juce::Button& button)
{
    buttons[(size_t) pair] = &button;
    button.setToggleState (linked[(size_t) pair], juce::dontSendNotification);
}

void LinkRow::setLinked (int pair, bool on)
{
    const bool state = on || (staysLinked && staysLinked (pair));
    linked[(size_t) pair] = state;
    if (auto* b = buttons[(size_t) pair])
        b->setToggleState (state, juce::dontSendNotification);
}

void LinkRow::clicked (int pair)
{
    // The clicked pair's new state goes to all reached pairs; they are not toggled singly. With
    // four pairs at binary 0101, such a click on pair 1 gives 1111.
    const bool on = ! linked[(size_t) pair];
    const bool every = tavo::attachments::Gesture::current().everything();
    for (int q = 0; q < (int) linked.size(); ++q)
        if (q == pair || every)
            setLinked (q, on);
}

juce::uint32 LinkRow::mask() const
{
    juce::uint32 bits = 0;
    for (size_t p = 0; p < linked.size(); ++p)
        if (linked[p])
            bits |= 1u << p;
    return bits;
}

void LinkRow::setMask (juce::uint32 bits)
{
    for (int p = 0; p < (int) linked.size(); ++p)
        setLinked (p, ((bits >> p) & 1) != 0);
}
