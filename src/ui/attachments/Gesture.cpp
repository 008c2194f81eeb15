/*
 * Turns the modifier keys and mouse buttons held right now into a gesture description, and a
 * touched strip plus a reach into the ordered list of strips to write.
 */
#include "ui/attachments/Gesture.h"

#include <juce_gui_basics/juce_gui_basics.h>


namespace tavo::attachments
{
Gesture Gesture::current()
{
    const auto mods = juce::ModifierKeys::currentModifiers;
    Gesture g;
    g.shift = mods.isShiftDown();
    g.ctrl = mods.isCtrlDown();
    g.mouseButtons = (mods.isLeftButtonDown() ? 1 : 0) + (mods.isRightButtonDown() ? 1 : 0) + (mods.isMiddleButtonDown() ? 1 : 0);
    return g;
}

bool mouseButtonHeld()
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

std::vector<int> stripsReached (int touched, int count, Reach reach)
{
    // Flipping the lowest bit pairs each even strip with the odd one after it: 4 gives 5, and 5
    // gives 4.
    const int partner = touched ^ 1;
    std::vector<int> strips { touched };
    if (reach.partner)
        strips.push_back (partner);
    if (reach.every)
        for (int other = 0; other < count; ++other)
            if (other != touched && ! (reach.partner && other == partner))
                strips.push_back (other);
    return strips;
}

} // namespace tavo::attachments
