#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace tavo
{
/** Why the window cannot be shown: "DISPLAY is not set" or "cannot open the display :N".
    Empty when the display named by $DISPLAY answers (the connection the toolkit then uses). */
juce::String missingDisplayReason();

/** While the object lives, a connection to the display that breaks (the X server ends, the
    session closes) no longer ends the process at once inside the X library: onLost is called
    once, on the message thread, so that the program quits as it does from its window, telling
    its devices goodbye. Calls into the X library after the loss return without effect. Made
    after the display is open; one object at a time. */
class DisplayLossWatch
{
public:
    explicit DisplayLossWatch (std::function<void()> onLost);
    ~DisplayLossWatch();

    /** Whether the connection was lost: nothing more can be shown. */
    static bool hasLostDisplay() noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};
} // namespace tavo
