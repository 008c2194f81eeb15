// The toolkit's X window system is reached through its own header, which needs the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/WindowPainting.h"

#include "platform/TickClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace tavo
{
namespace
{
/** The toolkit's peers set their vertical-blank timer from their display's refresh rate when
    they are made or moved; a display list the toolkit reads again (a screen added, a setting
    changed) brings the real rates back, so they are set again on every tick. Returns the rates
    replaced, by display area, so that they can be given back. */
void slowTheToolkitsBeat (double beatsPerSecond, std::map<juce::String, std::optional<double>>* replaced)
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    for (auto& display : displays.displays)
        if (display.verticalFrequencyHz != beatsPerSecond)
        {
            if (replaced != nullptr)
                replaced->emplace (display.totalArea.toString(), display.verticalFrequencyHz);
            display.verticalFrequencyHz = beatsPerSecond;
        }
}
} // namespace

struct WindowPainting::Impl
{
    explicit Impl (double beatsPerSecond)
    {
        slowTheToolkitsBeat (beatsPerSecond, &replaced);
        ticks = TickClock::subscribe (16, [beatsPerSecond] {
            slowTheToolkitsBeat (beatsPerSecond, nullptr);
            // Every window: the main one, its dialogs, menus and tooltips, as the beat paints them.
            // A paint through shared memory is over once the server has said so, which the X
            // library may have read already without the message loop seeing the socket stir;
            // a window with nothing marked returns at once. The slow beat still lets go of idle
            // paint buffers.
            auto* x = juce::XWindowSystem::getInstance();
            for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
                if (auto* peer = juce::ComponentPeer::getPeer (i))
                {
                    if (x != nullptr)
                        x->processPendingPaintsForWindow ((::Window) peer->getNativeHandle());
                    peer->performAnyPendingRepaintsNow();
                }
        });
    }

    ~Impl()
    {
        ticks.reset();
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
        for (auto& display : displays.displays)
            if (auto it = replaced.find (display.totalArea.toString()); it != replaced.end())
                display.verticalFrequencyHz = it->second;
    }

    std::map<juce::String, std::optional<double>> replaced;
    std::unique_ptr<TickClock::Subscription> ticks;
};

WindowPainting::WindowPainting (int toolkitBeatsPerSecond)
    : impl (std::make_unique<Impl> ((double) juce::jmax (1, toolkitBeatsPerSecond)))
{
}

WindowPainting::~WindowPainting() = default;
} // namespace tavo
