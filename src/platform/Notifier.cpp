#include "platform/Notifier.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo
{
namespace
{
    std::atomic<Notifier*> installedNotifier { nullptr };

    void showAlert (const juce::String& title, const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text);
    }
}

void notifyUser (const juce::String& title, const juce::String& text)
{
    if (auto* notifier = installedNotifier.load (std::memory_order_acquire))
    {
        notifier->showMessage (title, text);
        return;
    }

    // Boxes may be raised from link code running on any thread; alerts belong to the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        showAlert (title, text);
    else
        juce::MessageManager::callAsync ([title, text] { showAlert (title, text); });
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
