#pragma once

#include <vector>

/** The modifier keys and mouse buttons of a gesture, and which strips of a row it reaches: the
    one rule for "the partner strip too" and "every strip", for every panel of strips. */
namespace tavo::attachments
{
/** What the modifier keys and mouse buttons held during a gesture ask for. */
struct Gesture
{
    bool shift = false, ctrl = false;
    int mouseButtons = 0;

    /** The keys and buttons held now. */
    static Gesture current();

    /** Shift, or exactly two mouse buttons: the partner strip follows. */
    bool pairs() const { return shift || mouseButtons == 2; }
    /** Ctrl, or all three mouse buttons: every strip follows. */
    bool everything() const { return ctrl || mouseButtons == 3; }
};

/** True while any mouse button is held: the panels then leave their controls alone. */
bool mouseButtonHeld();

/** How far a gesture on one strip reaches: its partner (the other strip of its pair), every
    strip of the row. */
struct Reach
{
    bool partner = false, every = false;
};

/** The strips of a row of count strips a gesture on strip touched writes, in the order they are
    written: the touched strip, its partner, then every other strip of the row in turn. */
std::vector<int> stripsReached (int touched, int count, Reach reach);

} // namespace tavo::attachments
