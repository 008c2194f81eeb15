#include "app/AlertNotifier.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo
{
namespace
{
    void showAlert (const juce::String& title, const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text);
    }
} // namespace

void AlertNotifier::showMessage (const juce::String& title, const juce::String& text)
{
    // Boxes may be raised from link code running on any thread; alerts belong to the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        showAlert (title, text);
    else
        juce::MessageManager::callAsync ([title, text]
                                         { showAlert (title, text); });
}

void AlertNotifier::showMessageAndWait (const juce::String& title, const juce::String& text)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, text);
        return;
    }
   #endif
    showMessage (title, text);
}
} // namespace tavo
