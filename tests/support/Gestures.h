#pragma once

// Header-only: user gestures delivered the way the system delivers them, through the window's
// peer, so that what a component does with a real click or key is what the test sees.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tavo::test
{
/** Lets the message loop deliver what the gesture posted (clicks arrive asynchronously). */
inline void settle (int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A click in the middle of the component (the left button unless another is given), pressed and
    released through its window's peer: the component must be showing in a window on the desktop. */
inline void clickWithMouse (juce::Component& target, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    auto* peer = target.getPeer();
    jassert (peer != nullptr && target.isShowing());
    if (peer == nullptr)
        return;

    const auto at = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    static juce::int64 lastEventTime = 0;
    const auto time = juce::jmax (juce::Time::currentTimeMillis(), lastEventTime + 1000);
    lastEventTime = time + 50;
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto left = button;

    peer->handleMouseEvent (mouse, at, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent (mouse, at, left, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 10);
    peer->handleMouseEvent (mouse, at, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 50);
    settle();
}

/** A key pressed while the component has the keyboard focus, through its window's peer.
    True when some component took the key. */
inline bool pressKey (juce::Component& target, const juce::KeyPress& key)
{
    target.grabKeyboardFocus();
    auto* peer = target.getPeer();
    return peer != nullptr && peer->handleKeyPress (key);
}

/** Keys pressed through the peer of the component's window, to whatever has the keyboard focus
    there (or the modal component): unlike pressKey, the focus is left where it is. True when
    every key was taken. */
inline bool pressKeysInWindow (juce::Component& window, std::initializer_list<juce::KeyPress> keys)
{
    auto* peer = window.getPeer();
    bool taken = peer != nullptr;
    for (const auto& key : keys)
        taken = peer != nullptr && peer->handleKeyPress (key) && taken;
    return taken;
}

/** Types the text into the component, one key per character, through its window's peer. */
inline void typeText (juce::Component& target, const juce::String& text)
{
    target.grabKeyboardFocus();
    if (auto* peer = target.getPeer())
        for (auto c : text)
            peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
}

/** The showing dialog window with this title, or nullptr. */
inline juce::DialogWindow* findDialog (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dialog->getName() == title && dialog->isShowing())
                return dialog;
    return nullptr;
}

/** Runs the gesture once the modal dialog with this title shows, from inside its modal loop
    (the code that opens it blocks until it closes). Looks every 20 ms for two seconds; the flag
    returned says whether the dialog was found. */
inline std::shared_ptr<bool> whenDialogShows (const juce::String& title, std::function<void (juce::DialogWindow&)> gesture)
{
    auto found = std::make_shared<bool> (false);
    auto look = std::make_shared<std::function<void (int)>>();
    *look = [title, gesture, found, weakLook = std::weak_ptr<std::function<void (int)>> (look)] (int triesLeft)
    {
        if (auto* dialog = findDialog (title))
        {
            *found = true;
            gesture (*dialog);
        }
        else if (triesLeft > 0)
            if (auto again = weakLook.lock())
                juce::Timer::callAfterDelay (20, [again, triesLeft] { (*again) (triesLeft - 1); });
    };
    juce::Timer::callAfterDelay (20, [look] { (*look) (100); });
    return found;
}
} // namespace tavo::test
