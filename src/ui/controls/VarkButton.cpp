/*
 * Paints a push or toggle button in layers: bevel, face, an optional dark halo, then the label.
 * The toggle state picks between two sets of colours, and the enabled state overrides those of the
 * face and text. Hover and pressed flags are not used, so a press shows only once the toggle state
 * changes.
 */
#include "VarkButton.h"

#include "BevelPainting.h"
#include "SharedBoldFont.h"

VarkButton::VarkButton (const juce::String& buttonName, const juce::String& toolTip)
    : juce::TextButton (buttonName, toolTip)
{
    // Defaults only: painting looks each colour up by its id, so one button can be given others
    // without a subclass.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff4b4b4b));
    setColour (buttonBottomColourId, juce::Colour (0xff3b3b3b));
    setColour (bevelTopColourId, juce::Colour (0xff484848));
    setColour (bevelSideColourId, juce::Colour (0xff3e3e3e));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffaeaeae));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff205e7b));
    setColour (buttonOnBottomColourId, juce::Colour (0xff194c64));
    setColour (bevelTopOnColourId, juce::Colour (0xff397390));
    setColour (bevelSideOnColourId, juce::Colour (0xff26576f));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xff92ddff));
    setColour (disabledFaceColourId, juce::Colour (0xff3e3e3e));
    setColour (disabledTextColourId, juce::Colour (0xff6f6f6f));
}

void VarkButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth(), h = getHeight();
    const bool on = getToggleState();
    const bool enabled = isEnabled();

    // Chosen by toggle state alone, so a disabled button still shows whether it is on.
    tavo::paintBevel (g, w, h, findColour (on ? bevelTopOnColourId : bevelTopColourId),
                      findColour (on ? bevelSideOnColourId : bevelSideColourId));

    if (enabled)
        tavo::paintBevelFace (g, w, h, findColour (on ? buttonOnColourId : buttonColourId),
                              findColour (on ? buttonOnBottomColourId : buttonBottomColourId));
    else
        tavo::paintBevelFace (g, w, h, findColour (disabledFaceColourId), findColour (disabledFaceColourId));

    const auto label = getButtonText();

    if (label.length() == 1)
    {
        // The same letter at 16 points goes under the 14-point one drawn below, leaving a dark
        // edge around it. It has to come first or it would cover the label.
        g.setColour (juce::Colour (0xff101010));
        g.setFont (makeDefaultSansSerifFont ("Bold", 16.0f));
        g.drawText (label, 0, 0, w, h, juce::Justification::centred, false);
    }

    g.setColour (enabled ? findColour (on ? textColourOnId : textColourOffId) : findColour (disabledTextColourId));
    drawFittedLabel (g, label, { 0, 0, w, h }, getSharedBoldFont());
}
