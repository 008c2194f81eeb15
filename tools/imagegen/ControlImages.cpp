/*
 * Draws the pan knob, its background, the fader cap and the link buttons, and appends them to the
 * caller's image set under their file names. Each drawing function starts from a transparent image
 * and paints from back to front, so the order of its calls decides what stays visible. The knob
 * and its background share one centre and must keep it, since they are separate images that have
 * to line up.
 */
#include "ImageSet.h"
#include "PixelFont.h"

namespace tavo::imagegen
{
namespace
{
    // The middle of a 33-pixel width, so circles around it touch both sides evenly.
    constexpr float knobCentre = 16.5f;
    constexpr float sweep = 2.5132742f; // the knob turns 144 degrees each way

    // Angle 0 points straight up and positive angles turn clockwise, the convention addCentredArc
    // uses too. The cosine is subtracted because y grows downwards: radius 12.5 at angle 0 gives
    // (16.5, 4).
    juce::Point<float> onCircle (float radius, float angle)
    {
        return { knobCentre + radius * std::sin (angle), knobCentre - radius * std::cos (angle) };
    }

    // 33 x 33: a round knob with a light-blue pointer, upright at the centre position.
    juce::Image pannerKnob()
    {
        auto image = blankImage (33, 33);
        juce::Graphics g (image);

        // Three discs on one centre with radii 11.5, 10.5 and 8 leave a 1-pixel outline and a
        // 2.5-pixel rim around the cap.
        g.setColour (palette::outline);
        g.fillEllipse (knobCentre - 11.5f, knobCentre - 11.5f, 23.0f, 23.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5e5e5e), knobCentre, 6.0f,
                                                 juce::Colour (0xff2a2a2a), knobCentre, 27.0f, false));
        g.fillEllipse (knobCentre - 10.5f, knobCentre - 10.5f, 21.0f, 21.0f);

        g.setGradientFill (juce::ColourGradient (palette::faceTop, knobCentre, 9.0f,
                                                 juce::Colour (0xff323232), knobCentre, 24.0f, false));
        g.fillEllipse (knobCentre - 8.0f, knobCentre - 8.0f, 16.0f, 16.0f);

        g.setColour (palette::accent);
        g.drawLine (knobCentre, 7.0f, knobCentre, 13.0f, 2.0f);
        return image;
    }

    // 33 x 36: the travel arc with ticks at the ends, the quarters and the centre, and L / R below.
    juce::Image pannerBackground()
    {
        // The height exceeds the width by three rows to make room for the letters, which fill rows
        // 30 to 34.
        auto image = blankImage (33, 36);
        juce::Graphics g (image);

        juce::Path arc;
        arc.addCentredArc (knobCentre, knobCentre, 14.5f, 14.5f, 0.0f, -sweep, sweep, true);
        g.setColour (juce::Colour (0xff1e1e1e));
        // The wide dark stroke has to come first; the 1.2-pixel one on top leaves 0.9 pixels of it
        // showing on either side as an edge.
        g.strokePath (arc, juce::PathStrokeType (3.0f));
        g.setColour (juce::Colour (0xff4a4a4a));
        g.strokePath (arc, juce::PathStrokeType (1.2f));

        for (int k = -2; k <= 2; ++k)
        {
            // The five steps give -144, -72, 0, 72 and 144 degrees. The ticks run from radius 12.5
            // to 16.4, across the arc at 14.5 and just inside the image's half width of 16.5.
            auto angle = sweep * (float) k / 2.0f;
            g.setColour (k == 0 ? palette::text : palette::scaleMark);
            g.drawLine (juce::Line<float> (onCircle (12.5f, angle), onCircle (16.4f, angle)), 1.5f);
        }

        g.setColour (palette::scaleMark);
        pixelFont::drawText (g, "L", 2, 30);
        pixelFont::drawText (g, "R", 28, 30);
        return image;
    }

    // 24 x 45: a grooved cap whose white index line sits on row 20, where the scale marks are drawn.
    juce::Image faderCap()
    {
        auto image = blankImage (24, 45);
        juce::Graphics g (image);
        const juce::Rectangle<float> body (1.0f, 0.0f, 22.0f, 45.0f);

        g.setColour (palette::outline);
        g.fillRoundedRectangle (body, 3.0f);

        juce::ColourGradient face (juce::Colour (0xff5c5c5c), 0.0f, 1.0f, juce::Colour (0xff3c3c3c), 0.0f, 44.0f, false);
        // Two stops of the same colour make a flat dark band across the middle. Over the span from
        // 1 to 44 they fall at about y = 20.4 and y = 24.7.
        face.addColour (0.45, juce::Colour (0xff2e2e2e));
        face.addColour (0.55, juce::Colour (0xff2e2e2e));
        g.setGradientFill (face);
        g.fillRoundedRectangle (body.reduced (1.0f), 2.0f);

        // Each groove is a dark row with a light row beneath it. The gap between the one at 13 and
        // the one at 28 leaves room for the index line.
        for (int y : { 5, 9, 13, 28, 32, 36, 40 })
        {
            g.setColour (juce::Colour (0xff1c1c1c));
            g.fillRect (4, y, 16, 1);
            g.setColour (juce::Colour (0xff686868));
            g.fillRect (4, y + 1, 16, 1);
        }

        g.setColour (juce::Colour (0xff181818));
        // The dark bar covers rows 19 to 21, and the white line then replaces its middle row,
        // which leaves one dark row above and below. Moving the line off row 20 would put it out
        // of step with the scale marks.
        g.fillRect (3, 19, 18, 3);
        g.setColour (juce::Colour (0xfff0f0f0));
        g.fillRect (3, 20, 18, 1);
        return image;
    }

    // 23 x 18: a bevelled button like the program's push buttons, showing two chain links.
    juce::Image linkButton (bool on)
    {
        auto image = blankImage (23, 18);
        juce::Graphics g (image);
        const int w = image.getWidth(), h = image.getHeight();

        // The border is built from the outside in: the outer frame, then a second ring with a
        // lighter top edge. The lines stop two pixels short of the corners, which are filled in
        // separately.
        g.setColour (juce::Colour (0xff222222));
        g.drawHorizontalLine (0, 2.0f, (float) w - 2.0f);
        g.drawVerticalLine (0, 2.0f, (float) h - 2.0f);
        g.drawVerticalLine (w - 1, 2.0f, (float) h - 2.0f);
        g.setColour (juce::Colour (0xff181818));
        g.drawHorizontalLine (h - 1, 2.0f, (float) w - 2.0f);
        g.setColour (juce::Colour (on ? 0xff397390 : 0xff484848));
        g.drawHorizontalLine (1, 2.0f, (float) w - 2.0f);
        g.setColour (juce::Colour (on ? 0xff26576f : 0xff3e3e3e));
        g.drawVerticalLine (1, 2.0f, (float) h - 2.0f);
        g.drawVerticalLine (w - 2, 2.0f, (float) h - 2.0f);
        g.drawHorizontalLine (h - 2, 2.0f, (float) w - 2.0f);

        g.setColour (juce::Colour (0xff303030));
        // Each corner gets three pixels and its outermost one stays transparent, which makes the
        // button look rounded. At the top left these are (1, 0), (0, 1) and (1, 1), while (0, 0)
        // is left out.
        for (auto r : { juce::Rectangle<int> (1, 0, 1, 1), { 0, 1, 2, 1 }, { w - 2, 0, 1, 1 }, { w - 2, 1, 2, 1 },
                        { 0, h - 2, 2, 1 }, { 1, h - 1, 1, 1 }, { w - 2, h - 2, 2, 1 }, { w - 2, h - 1, 1, 1 } })
            g.fillRect (r);

        g.setGradientFill (juce::ColourGradient (on ? palette::onFaceTop : palette::faceTop, 2.0f, 2.0f,
                                                 on ? palette::onFaceBottom : palette::faceBottom, 2.0f, (float) h - 4.0f, false));
        // Fills just the area inside the two border rings, 19 x 14 pixels, so the borders drawn
        // before it survive.
        g.fillRect (2, 2, w - 4, h - 4);

        g.setColour (on ? palette::accent : palette::text);
        const juce::PathStrokeType stroke (1.6f);
        juce::Path left, right;
        // The links span x 4.5 to 13 and 10 to 18.5, so they overlap by 3 pixels and the pair is
        // centred on 11.5, half the button's width.
        left.addRoundedRectangle (4.5f, 6.0f, 8.5f, 6.0f, 3.0f);
        right.addRoundedRectangle (10.0f, 6.0f, 8.5f, 6.0f, 3.0f);
        g.strokePath (left, stroke);
        g.strokePath (right, stroke);
        return image;
    }
} // namespace

void addControlImages (ImageSet& images)
{
    images.push_back ({ "PannerKnob.png", pannerKnob() });
    images.push_back ({ "PannerBackground.png", pannerBackground() });
    // Both backgrounds come from the same drawing, so a change to it alters the two files
    // together.
    images.push_back ({ "Panner2Background.png", pannerBackground() });
    images.push_back ({ "FaderKnobLogic.png", faderCap() });
    images.push_back ({ "ButtonOffLink.png", linkButton (false) });
    images.push_back ({ "ButtonOnLink.png", linkButton (true) });
}
} // namespace tavo::imagegen
