// A window that does nothing while nothing changes: painted on the program's tick, tooltips only
// while the mouse is used, and a lock bar that only works while it fills.

#include "platform/WindowPainting.h"
#include "support/Gestures.h"
#include "ui/controls/LevelBar.h"
#include "window/TooltipsOnMouse.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using tavo::test::settle;

/** A plain window on the desktop showing one component. */
struct ShownWindow
{
    explicit ShownWindow (juce::Component& content)
    {
        content.setSize (200, 80);
        window.setContentNonOwned (&content, true);
        window.setUsingNativeTitleBar (true);
        window.centreWithSize (200, 80);
        window.setVisible (true);
        settle (100);
    }

    ~ShownWindow() { window.clearContentComponent(); }

    juce::DocumentWindow window { "quiet", juce::Colours::black, 0 };
};

bool waitUntil (const std::function<bool()>& done, int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        settle (5);
    return done();
}

struct CountingPaints : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::grey);
    }
    int paints = 0;
};

/** The mouse moved onto the component, offset from its middle: the display's pointer is put there,
    and the move comes through the window's peer, so that the windows appearing under the pointer
    later (a tip) are not taken for moves. */
void moveMouseOnto (juce::Component& target, juce::Point<int> offset = {})
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto centre = target.getScreenBounds().getCentre() + offset;
    juce::Desktop::setMousePosition (centre);
    const auto at = peer->getComponent().getLocalPoint (nullptr, centre).toFloat();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}
} // namespace

TEST (QuietWindow, AWindowIsPaintedOnTheTickWhileTheToolkitsBeatIsSlowedAndTheBeatComesBackAfter)
{
    auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    ASSERT_FALSE (displays.isEmpty());
    const auto rate = displays.getReference (0).verticalFrequencyHz;
    {
        // One beat a second: a change painted within a third of one is the tick's doing.
        tavo::WindowPainting painting (1);
        CountingPaints content;
        ShownWindow shown (content);
        ASSERT_TRUE (waitUntil ([&] { return content.paints > 0; }, 3000));
        EXPECT_EQ (displays.getReference (0).verticalFrequencyHz, 1.0);
        for (int round = 0; round < 5; ++round)
        {
            const auto before = content.paints;
            content.repaint();
            EXPECT_TRUE (waitUntil ([&] { return content.paints > before; }, 300)) << "round " << round;
        }
    }
    EXPECT_EQ (displays.getReference (0).verticalFrequencyHz, rate);
}

TEST (QuietWindow, TooltipsComeWithTheMouseAndGoOnceItRests)
{
    TooltipsOnMouse tooltips (1500);
    juce::TextButton button ("Mute");
    button.setTooltip ("Mutes the output");
    ShownWindow shown (button);
    settle (50); // a tick finds the new window
    EXPECT_EQ (tooltips.getWindow(), nullptr) << "nothing polls before the mouse is used";

    moveMouseOnto (button, { -20, 5 }); // not where the display's pointer may have entered the window
    ASSERT_NE (tooltips.getWindow(), nullptr);
    EXPECT_TRUE (waitUntil ([&] { return tooltips.getWindow() != nullptr && tooltips.getWindow()->isVisible(); }, 1400))
        << "the tip shows while the mouse rests on the button";
    EXPECT_TRUE (waitUntil ([&] { return tooltips.getWindow() == nullptr; }, 3000)) << "and goes once it has rested";

    moveMouseOnto (button, { 15, -3 });
    EXPECT_NE (tooltips.getWindow(), nullptr) << "the next move brings tips back";
}

TEST (QuietWindow, TheLockBarFillsOverAQuarterSecondAndEmptiesAtOnce)
{
    LevelBar bar;
    ShownWindow shown (bar);
    bar.show (0.8, "Working", juce::Colours::darkgoldenrod, juce::Colours::yellow);
    EXPECT_LT (bar.getShownProportion(), 0.8) << "a rise is shown filling in";
    EXPECT_TRUE (waitUntil ([&] { return bar.getShownProportion() == 0.8; }, 3000));

    bar.show (0.0, "Range", juce::Colours::darkred, juce::Colours::red);
    EXPECT_EQ (bar.getShownProportion(), 0.0);
    EXPECT_EQ (bar.getText(), "Range");
}
