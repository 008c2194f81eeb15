/*
 * Shows a message with two buttons and reports the choice through the function it was given, with
 * true for restore and false for keep. Buttons and keys meet in choose, which leaves hiding the
 * window to that function.
 */
#include "window/ReconnectPrompt.h"

ReconnectPrompt::Content::Content()
{
    text.setColour (juce::Label::textColourId, juce::Colours::white);
    text.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (text);
    addAndMakeVisible (keep);
    addAndMakeVisible (restore);
    setSize (520, 150);
}

void ReconnectPrompt::Content::resized()
{
    auto area = getLocalBounds().reduced (12);
    auto buttons = area.removeFromBottom (28);
    keep.setBounds (buttons.removeFromRight (170));
    buttons.removeFromRight (8);
    restore.setBounds (buttons.removeFromRight (130));
    text.setBounds (area);
}

ReconnectPrompt::ReconnectPrompt (const juce::String& message, std::function<void (bool)> chosen, juce::Component& centreAround)
    : juce::DialogWindow (title, juce::Colour (0xFF3F3F3F), true, true)
    , onChoice (std::move (chosen))
{
    content.text.setText (message, juce::dontSendNotification);
    content.keep.onClick = [this] { choose (false); };
    content.restore.onClick = [this] { choose (true); };
    content.keep.setWantsKeyboardFocus (true);
    setUsingNativeTitleBar (false);
    // The true sizes the window to its content, so this must come before the centring, which reads
    // the width and height.
    setContentNonOwned (&content, true);
    centreAroundComponent (&centreAround, getWidth(), getHeight());
}

bool ReconnectPrompt::keyPressed (const juce::KeyPress& key)
{
    // Both keys mean keep, the choice that changes nothing in the converter.
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::escapeKey)
    {
        choose (false);
        return true;
    }
    return juce::DialogWindow::keyPressed (key);
}

void ReconnectPrompt::choose (bool restore)
{
    // Taking the function out first lets only one choice through: a second press finds it empty.
    if (auto call = std::move (onChoice))
    {
        onChoice = nullptr;
        call (restore);
    }
}
