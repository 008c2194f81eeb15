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
   #if JUCE_MODAL_LOOPS_PERMITTED
    if (installedNotifier.load (std::memory_order_acquire) == nullptr && juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, text);
        return;
    }
   #endif
    notifyUser (title, text);
}

void setNotifier (Notifier* notifier) noexcept
{
    installedNotifier.store (notifier, std::memory_order_release);
}
} // namespace tavo
