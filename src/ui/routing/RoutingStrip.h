#pragma once

#include "ui/controls/SliderFaderBitmap.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Pieces shared by the two routing panels: the readout text, the link button, the fader set-up,
    the tags of controls, the modifier rules of a gesture and the grooves between pairs. */
namespace tavo::routing
{
/** "off" at or below -96 dB, else the level in dB with one decimal ("%2.1f"). */
juce::String levelText (int tenths);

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

/** What the modifier keys and mouse buttons held during a gesture ask for. */
struct Gesture
{
    bool shift = false, ctrl = false;
    int mouseButtons = 0;

    /** The keys and buttons held now. */
    static Gesture current();

    /** Shift, or exactly two mouse buttons: the partner strip follows. */
    bool pairs() const { return shift || mouseButtons == 2; }
    /** Ctrl, or all three mouse buttons: every strip follows. */
    bool everything() const { return ctrl || mouseButtons == 3; }
};

/** True while any mouse button is held: the panels then leave their controls alone. */
bool mouseButtonHeld();

/** A vertical groove at x from top to bottom: three one-pixel columns, light, black, lighter. */
void paintGroove (juce::Graphics& g, int x, int top, int bottom);
} // namespace tavo::routing
