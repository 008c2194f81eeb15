#pragma once

#include "platform/Notifier.h"

namespace tavo
{
/** The application's notifier: an asynchronous alert window on the message thread. Kept out of
    the platform library so that programs without a window link no window code. */
class AlertNotifier : public Notifier
{
public:
    void showMessage (const juce::String& title, const juce::String& text) override;

    /** A modal box on the message thread; from any other thread it is shown as showMessage's are. */
    void showMessageAndWait (const juce::String& title, const juce::String& text) override;
};
} // namespace tavo
