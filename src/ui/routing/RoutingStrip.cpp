/*
 * Supplies the common set-up of routing controls: images, fader behaviour, focus rules, button
 * tags and the painted groove. The functions hold no state of their own; a tag lives in the
 * button's property set and images come from JUCE's cache.
 */
#include "ui/routing/RoutingStrip.h"

#include "BinaryData.h"

namespace tavo::routing
{
juce::Image faderCapImage()
{
    return juce::ImageCache::getFromMemory (BinaryData::FaderKnobLogic_png, BinaryData::FaderKnobLogic_pngSize);
}

void setupLinkButton (juce::ImageButton& button, bool linked)
{
    const auto off = juce::ImageCache::getFromMemory (BinaryData::ButtonOffLink_png, BinaryData::ButtonOffLink_pngSize);
    const auto on = juce::ImageCache::getFromMemory (BinaryData::ButtonOnLink_png, BinaryData::ButtonOnLink_pngSize);
    // Hovering shows the same image as the off state, while pressed and linked share the other.
    // The button is not resized to fit, so its caller sets the bounds.
    button.setImages (false, false, true, off, 1.0f, {}, off, 1.0f, {}, on, 1.0f, {});
    button.setTooltip ("Link left and right channels");
    button.setClickingTogglesState (false);
    button.setToggleState (linked, juce::dontSendNotification);
    keepFocusOff (button);
}

void setupFader (SliderFaderBitmap& fader, juce::Rectangle<int> bounds, double minimum, double maximum, bool returnToZero)
{
    fader.setBounds (bounds);
    fader.setCapImage (faderCapImage(), 0);
    fader.setRange (minimum, maximum, 0.5);
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setVelocityBasedMode (false);
    // Ctrl belongs to the "every strip" gesture, so it must not switch the drag mode.
    fader.setVelocityModeParameters (1.0, 1, 0.0, false);
    fader.setDoubleClickReturnValue (returnToZero, 0.0);
    fader.setSliderSnapsToMousePosition (false);
    keepFocusOff (fader);
}

void keepFocusOff (juce::Component& control)
{
    // The first call refuses focus in general, the second stops a mouse click from moving it.
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

void setButtonTag (juce::Component& button, int tag)
{
    button.getProperties().set ("cnfo", tag);
}

int buttonTag (const juce::Component& button)
{
    // An untagged button reads as 0, just like one tagged 0.
    return (int) button.getProperties().getWithDefault ("cnfo", 0);
}

void paintGroove (juce::Graphics& g, int x, int top, int bottom)
{
    const auto t = (float) top, b = (float) bottom;
    g.setColour (juce::Colour (0xff4f4f4f));
    g.drawVerticalLine (x, t, b);
    g.setColour (juce::Colour (0xff000000));
    g.drawVerticalLine (x + 1, t, b);
    g.setColour (juce::Colour (0xff5a5a5a));
    g.drawVerticalLine (x + 2, t, b);
}
} // namespace tavo::routing
