#pragma once

#include "devices/values/DeviceValues.h"
#include "ui/attachments/Gesture.h"
#include "ui/controls/SliderFaderBitmap.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Pieces shared by the two routing panels: the link button, the fader set-up,
    the tags of controls, the modifier rules of a gesture and the grooves between pairs. */
namespace tavo::routing
{
/** The readout beside a fader: the value table's ("off", or the dB figure with one decimal). */
using tavo::values::readoutText;

/** The fader cap and link button images, loaded once per panel. */
juce::Image faderCapImage();
void setupLinkButton (juce::ImageButton& button, bool linked);

/** A vertical fader at bounds with a range in dB in half-dB steps; with returnToZero a double
    click (or Alt-click) puts it back to 0 dB. Velocity mode off, no snapping to the mouse. */
void setupFader (SliderFaderBitmap& fader, juce::Rectangle<int> bounds, double minimum, double maximum, bool returnToZero);

/** Routing controls never take the keyboard focus: the outputs panel keeps it for its keys. */
void keepFocusOff (juce::Component& control);

/** The tag of a button, kept in its "cnfo" property, or 0. */
void setButtonTag (juce::Component& button, int tag);
int buttonTag (const juce::Component& button);

/** The modifier rules of a gesture are the attachments' (one rule for every panel). */
using tavo::attachments::Gesture;
using tavo::attachments::mouseButtonHeld;

/** A vertical groove at x from top to bottom: three one-pixel columns, light, black, lighter. */
void paintGroove (juce::Graphics& g, int x, int top, int bottom);
} // namespace tavo::routing
