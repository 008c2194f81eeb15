/*
 * Draws the step buttons and the frequency scale, and appends them to the caller's image set under
 * their file names. Both kinds of image take their lettering from the pixel font, so the positions
 * here are whole pixels chosen to fit its glyph sizes.
 */
#include "ImageSet.h"
#include "PixelFont.h"

namespace tavo::imagegen
{
namespace
{
    // 40 x 40: a round button reading "+3" / "-3" over "dB"; pressed it sinks and lights green.
    juce::Image stepButton (const juce::String& step, bool pressed)
    {
        auto image = blankImage (40, 40);
        juce::Graphics g (image);

        g.setColour (palette::outline);
        g.fillEllipse (1.0f, 1.0f, 38.0f, 38.0f);

        // Pressing reverses the shading: a face that is darker at the top looks sunken, a lighter
        // top looks raised.
        auto top = pressed ? juce::Colour (0xff262626) : juce::Colour (0xff5a5a5a);
        auto bottom = pressed ? juce::Colour (0xff3a3a3a) : juce::Colour (0xff333333);
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 3.0f, bottom, 0.0f, 37.0f, false));
        g.fillEllipse (2.5f, 2.5f, 35.0f, 35.0f);

        g.setColour (pressed ? juce::Colour (0xff1e1e1e) : juce::Colour (0xff6a6a6a));
        g.drawEllipse (2.5f, 2.5f, 35.0f, 35.0f, 1.0f);

        // Moves both lines of text one pixel right and down while the button is pressed.
        const int shift = pressed ? 1 : 0;
        g.setColour (pressed ? palette::green : palette::brightText);
        // At scale 3 the step is 15 pixels high and fills rows 6 to 20; "dB" at scale 2 fills rows
        // 24 to 33.
        pixelFont::drawTextCentred (g, step, 20 + shift, 6 + shift, 3);
        pixelFont::drawTextCentred (g, "dB", 20 + shift, 24 + shift, 2);
        return image;
    }

    // 480 x 9: one 16-pixel column per third-octave band, 25 Hz to 20 kHz, matching the band meters
    // above it. A tick marks each band's centre; some bands carry their frequency.
    juce::Image frequencyScale()
    {
        auto image = blankImage (480, 9);
        juce::Graphics g (image);

        // One entry per band, and an empty one gets a tick without text. The position in the list
        // sets the column, so the blanks must stay.
        const char* const labels[30] = { "25", "", "", "50", "", "", "100", "", "", "",
                                         "250", "", "", "500", "", "", "1k", "", "", "",
                                         "2.5k", "", "", "5k", "", "", "10k", "", "", "20k" };

        for (int band = 0; band < 30; ++band)
        {
            // Column 7 of the band's 16, which puts the first tick at x = 7 and the last at 471.
            const int centre = 16 * band + 7;
            const juce::String label (labels[band]);

            g.setColour (label.isEmpty() ? juce::Colour (0xff5a5a5a) : juce::Colour (0xffe0e0e0));
            g.fillRect (centre, 0, 1, 2);

            if (label.isNotEmpty())
            {
                g.setColour (juce::Colour (0xffc8c8c8));
                // Sixteen columns have no single middle one, so the tick takes the left of the
                // middle pair and the text is centred on the right. The widest label, "2.5k", is
                // 13 pixels and still fits in its own band.
                pixelFont::drawTextCentred (g, label, centre + 1, 3);
            }
        }

        return image;
    }
} // namespace

void addRtaImages (ImageSet& images)
{
    images.push_back ({ "RTAPlus3.png", stepButton ("+3", false) });
    images.push_back ({ "RTAPlus3Pressed.png", stepButton ("+3", true) });
    images.push_back ({ "RTAMinus3.png", stepButton ("-3", false) });
    images.push_back ({ "RTAMinus3Pressed.png", stepButton ("-3", true) });
    images.push_back ({ "RTAScale.png", frequencyScale() });
}
} // namespace tavo::imagegen
