// The toolkit's X connection is reached through its own header, which needs the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/DisplayConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace
{
// Read by the handlers, which the X library calls on whichever thread found the connection broken.
std::atomic<bool> displayLost { false };
std::function<void()>* lostCallback = nullptr;
XIOErrorHandler previousHandler = nullptr;

::Display* toolkitDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem != nullptr && windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
}

// How long the quit after a lost display may take before the process just ends: a thread
// that was inside the X library when the connection broke can leave its lock held, and the
// message thread may already be waiting for it.
constexpr auto quitDeadline = std::chrono::seconds (10);

void endIfStillRunningLater()
{
    std::thread ([] {
        std::this_thread::sleep_for (quitDeadline);
        static const char line[] = "tavo-remote lost its display and could not quit within 10 s: it ends now.\n";
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line, sizeof line - 1);
        std::_Exit (1);
    }).detach();
}

// Called first when the connection breaks: the X library's default ends the process here.
int onConnectionBroken (::Display*)
{
    if (! displayLost.exchange (true) && lostCallback != nullptr)
    {
        auto callback = *lostCallback;
        juce::MessageManager::callAsync ([callback] { callback(); });
        endIfStillRunningLater();
    }
    return 0;
}

// Called after the handler above; its default calls exit(1). Returning leaves the connection
// marked broken, so that every later call into the X library returns at once.
void afterConnectionBroken (::Display*, void*) {}
} // namespace

namespace tavo
{
juce::String missingDisplayReason()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return "DISPLAY is not set";
    if (toolkitDisplay() == nullptr)
        return "cannot open the display " + juce::String (name);
    return {};
}

struct DisplayLossWatch::Impl
{
    std::function<void()> onLost;
    ::Display* display = nullptr;
};

DisplayLossWatch::DisplayLossWatch (std::function<void()> onLost)
    : impl (std::make_unique<Impl>())
{
    jassert (lostCallback == nullptr); // one object at a time
    impl->onLost = std::move (onLost);
    impl->display = toolkitDisplay();
    if (impl->display == nullptr)
        return;

    displayLost = false;
    lostCallback = &impl->onLost;
    ::XSetIOErrorExitHandler (impl->display, afterConnectionBroken, nullptr);
    previousHandler = ::XSetIOErrorHandler (onConnectionBroken);
}

DisplayLossWatch::~DisplayLossWatch()
{
    if (impl->display == nullptr)
        return;
    ::XSetIOErrorHandler (previousHandler);
    lostCallback = nullptr;
    // The exit handler stays: the toolkit still closes this connection, which may be broken.
}

bool DisplayLossWatch::hasLostDisplay() noexcept
{
    return displayLost;
}
} // namespace tavo
