/*
 * Paints the fader and the pan knob with the images compiled into the program, to check that the
 * artwork fits the drawing code. The tests find a feature of the picture, the cap's index line or
 * the knob's pointer, in a snapshot and compare its position with the expected one. Replacing an
 * image can therefore break them without any change to the controls.
 */
#include "support/Snapshot.h"
#include "ui/controls/PannerSliderBitmap.h"
#include "ui/controls/SliderFaderBitmap.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
juce::Image loadImage (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); }
} // namespace

// The compiled-in cap carries a white index line; it must sit on the scale mark of the value.
TEST (ControlImages, faderCapIndexLineSitsOnTheMarkOfItsValue)
{
    SliderFaderBitmap fader;
    fader.setBounds (0, 0, 24, 177);
    fader.setCapImage (loadImage (BinaryData::FaderKnobLogic_png, BinaryData::FaderKnobLogic_pngSize), 0);
    fader.setRange (-60.0, 12.0, 0.5);

    const struct
    {
        double value;
        int markRow;
    } cases[] = { { 12.0, 20 }, { 0.0, 41 }, { -24.0, 86 }, { -60.0, 152 } };

    // The scale runs from row 20 to row 152. For example, -24 is halfway between 12 and -60, so
    // its mark is at 20 + 132 / 2 = 86.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        fader.setValue (c.value, juce::dontSendNotification);
        auto image = tavo::test::snapshot (fader);
        tavo::test::keepSnapshot (image, "fader_real_cap_" + juce::String (c.value));

        // Searches column 12, the middle of the 24 pixel width. The row stays -1 if the whole
        // column is black.
        int brightestRow = -1, brightest = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            if (auto level = image.getPixelAt (12, y).getBrightness() * 255.0f; level > (float) brightest)
                brightest = (int) level, brightestRow = y;

        EXPECT_EQ (brightestRow, c.markRow);
    }
}

TEST (ControlImages, panKnobPointerIsUprightAtTheCentre)
{
    PannerSliderBitmap knob;
    knob.setBounds (0, 0, 33, 36);
    knob.setRange (-128.0, 128.0, 1.0);
    knob.setImages (loadImage (BinaryData::PannerKnob_png, BinaryData::PannerKnob_pngSize),
                    loadImage (BinaryData::PannerBackground_png, BinaryData::PannerBackground_pngSize));

    // This loop checks nothing; it keeps pictures of five positions for viewing.
    for (double value : { -128.0, -64.0, 0.0, 64.0, 128.0 })
    {
        knob.setValue (value, juce::dontSendNotification);
        tavo::test::keepSnapshot (tavo::test::snapshot (knob), "panner_real_" + juce::String ((int) value));
    }

    knob.setValue (0.0, juce::dontSendNotification);
    auto image = tavo::test::snapshot (knob);
    const juce::Colour pointer (0xff92ddff);
    // Column 16 is the middle of the 33 pixel width. The second point, eight pixels to the right,
    // makes sure that the colour belongs to a narrow pointer and not to the whole row.
    EXPECT_TRUE (tavo::test::sameColour (image.getPixelAt (16, 9), pointer, 24));
    EXPECT_FALSE (tavo::test::sameColour (image.getPixelAt (24, 9), pointer, 24));
}
