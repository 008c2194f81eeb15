/*
 * Shows a proportion as a rounded bar that animates only upwards. show() stores the target and
 * starts the timer when the drawn proportion lags behind it; each tick moves the drawn proportion
 * closer and stops the timer on arrival, so an unchanged bar costs no repaints.
 */
#include "ui/controls/LevelBar.h"

namespace
{
constexpr double fillPerMillisecond = 0.0008; // a whole bar in 1.25 s, as the toolkit's bar fills
constexpr int stepMs = 30;
} // namespace

void LevelBar::show (double proportion, const juce::String& newText, juce::Colour background, juce::Colour foreground)
{
    const auto clamped = juce::jlimit (0.0, 1.0, proportion);
    // Must be worked out before the new values overwrite the old ones.
    const bool changed = clamped != target || newText != text || background != findColour (backgroundColourId)
                      || foreground != findColour (foregroundColourId);
    target = clamped;
    text = newText;
    setColour (backgroundColourId, background);
    setColour (foregroundColourId, foreground);
    // A fall, or a bar that is not on screen, jumps straight to the target and so needs no timer.
    if (target < shown || ! isShowing())
        shown = target;
    if (shown < target && ! isTimerRunning())
    {
        lastStep = juce::Time::getMillisecondCounter();
        startTimer (stepMs); // a fill under way goes on from where it is
    }
    if (changed)
        repaint();
}

void LevelBar::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    // Steps by measured time, so late ticks do not slow the fill: 30 ms adds 0.024. The unsigned
    // difference stays right when the millisecond counter wraps.
    shown = juce::jmin (target, shown + fillPerMillisecond * (double) (now - lastStep));
    lastStep = now;
    if (shown >= target || ! isShowing())
    {
        shown = target;
        stopTimer();
    }
    repaint();
}

void LevelBar::paint (juce::Graphics& g)
{
    const auto background = findColour (backgroundColourId);
    const auto foreground = findColour (foregroundColourId);
    auto bounds = getLocalBounds().toFloat();
    const auto corner = (float) getHeight() * 0.5f;

    g.setColour (background);
    g.fillRoundedRectangle (bounds, corner);
    {
        // A very narrow fill has a rounded shape of its own; clipping to the whole bar's outline
        // keeps it from sticking out at the left end.
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path outline;
        outline.addRoundedRectangle (bounds, corner);
        g.reduceClipRegion (outline);
        g.setColour (foreground);
        g.fillRoundedRectangle (bounds.withWidth (bounds.getWidth() * (float) shown), corner);
    }
    if (text.isNotEmpty())
    {
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont ((float) getHeight() * 0.6f);
        g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
    }
}
