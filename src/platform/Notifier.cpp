#include "platform/Notifier.h"

#include <iostream>

namespace tavo
{
namespace
{
    std::atomic<Notifier*> installedNotifier { nullptr };
}

void notifyUser (const juce::String& title, const juce::String& text)
{
    if (auto* notifier = installedNotifier.load (std::memory_order_acquire))
    {
        notifier->showMessage (title, text);
        return;
    }

    // Without a notifier (a program with no window) the message goes to standard error.
    std::cerr << title << ": " << text << std::endl;
}

void notifyUserAndWait (const juce::String& title, const juce::String& text)
{
    if (auto* notifier = installedNotifier.load (std::memory_order_acquire))
        notifier->showMessageAndWait (title, text);
    else
        notifyUser (title, text);
}

void setNotifier (Notifier* notifier) noexcept
{
    installedNotifier.store (notifier, std::memory_order_release);
}
} // namespace tavo
