#pragma once

#include <juce_core/juce_core.h>

namespace tavo
{
/** The message boxes that link code raises ("GetProcAddress failed", "custom.ini", ...).
    They go through this seam so that tests never block on a modal box. */
class Notifier
{
public:
    virtual ~Notifier() = default;
    virtual void showMessage (const juce::String& title, const juce::String& text) = 0;

    /** For a message that must be read before the program goes on; a notifier that cannot wait
        shows it as any other. */
    virtual void showMessageAndWait (const juce::String& title, const juce::String& text) { showMessage (title, text); }
};

/** Raises a message box through the installed notifier; without one (a program with no window)
    the message is written to standard error. The application installs tavo::AlertNotifier. */
void notifyUser (const juce::String& title, const juce::String& text);

/** Raises a message box and returns when the user has closed it: for what must be read before
    the program goes on, such as settings that could not be saved as it quits. Test notifiers
    take it as they take notifyUser's, so tests never wait. */
void notifyUserAndWait (const juce::String& title, const juce::String& text);

/** Installs a notifier for the whole process; nullptr restores the default. */
void setNotifier (Notifier* notifier) noexcept;

/** Collects the messages instead of showing them. */
class RecordingNotifier : public Notifier
{
public:
    struct Message { juce::String title, text; };

    void showMessage (const juce::String& title, const juce::String& text) override
    {
        const juce::ScopedLock sl (lock);
        messages.push_back ({ title, text });
    }

    std::vector<Message> taken() const
    {
        const juce::ScopedLock sl (lock);
        return messages;
    }

private:
    juce::CriticalSection lock;
    std::vector<Message> messages;
};

/** Installs a notifier for the lifetime of this object. */
class ScopedNotifier
{
public:
    explicit ScopedNotifier (Notifier& notifier) { setNotifier (&notifier); }
    ~ScopedNotifier() { setNotifier (nullptr); }
    JUCE_DECLARE_NON_COPYABLE (ScopedNotifier)
};
} // namespace tavo
