/*
 * Checks how PannerSliderBitmap turns its knob, draws its background and reports changes. Small
 * drawn images stand in for the real artwork: a red block marks where the knob points, and a blue
 * strip marks the background. The turning test takes the centre of the red pixels in each snapshot
 * as the pointer's position.
 */
#include "support/Snapshot.h"
#include "ui/controls/PannerSliderBitmap.h"

#include <gtest/gtest.h>

namespace
{
// A knob whose only visible pixels are a pointer block at its top centre.
juce::Image pointerKnob()
{
    juce::Image knob (juce::Image::ARGB, 33, 33, true);
    // The block covers columns 15 to 17 and rows 1 to 5, so its centre is (16.5, 3.5), straight
    // above the pivot.
    knob.clear ({ 15, 1, 3, 5 }, juce::Colours::red);
    return knob;
}

juce::Point<float> centreOfRed (const juce::Image& image)
{
    // Averages pixel centres, hence the added 0.5. The thresholds drop the faint pixels that
    // smoothing leaves around a turned block.
    juce::Point<float> sum;
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (auto p = image.getPixelAt (x, y); p.getRed() > 128 && p.getGreen() < 64 && p.getAlpha() > 128)
            {
                sum += { (float) x + 0.5f, (float) y + 0.5f };
                ++count;
            }
    // Without any red pixel the result lies outside the image, so the comparison fails instead of
    // dividing by zero.
    return count > 0 ? sum / (float) count : juce::Point<float> (-1.0f, -1.0f);
}
} // namespace

TEST (PannerSliderBitmap, knobTurnsUpTo144DegreesEachWayAboutTheCentreOfItsTopSquare)
{
    PannerSliderBitmap knob;
    knob.setBounds (0, 0, 33, 36);
    knob.setRange (-128.0, 128.0, 1.0);
    knob.setImages (pointerKnob(), {});

    // The pointer sits 13.5 pixels above the pivot (16.5, 16.5).
    const struct
    {
        // The angle is proportional to the value: 64 is half of 128 and turns the knob 72 degrees,
        // leaving the pointer far to the right but still above the pivot.
        double value;
        juce::Point<float> pointer;
    } cases[] = { { 0.0, { 16.5f, 3.5f } }, { 128.0, { 24.4f, 27.4f } }, { -128.0, { 8.6f, 27.4f } }, { 64.0, { 29.3f, 12.3f } } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        knob.setValue (c.value, juce::dontSendNotification);
        auto found = centreOfRed (tavo::test::snapshot (knob));
        EXPECT_NEAR (found.x, c.pointer.x, 1.0f);
        EXPECT_NEAR (found.y, c.pointer.y, 1.0f);
    }
}

TEST (PannerSliderBitmap, backgroundIsDrawnUnturnedAndNothingWithoutImages)
{
    PannerSliderBitmap knob;
    knob.setBounds (0, 0, 33, 36);
    knob.setRange (-128.0, 128.0, 1.0);
    // A value away from the centre, about 112 degrees, so that a background turned along with the
    // knob would be noticed.
    knob.setValue (100.0);

    auto empty = tavo::test::snapshot (knob);
    EXPECT_EQ (tavo::test::countPixels (empty, empty.getBounds(), [] (juce::Colour p) { return p.getAlpha() != 0; }), 0);

    juce::Image background (juce::Image::ARGB, 33, 36, true);
    // The strip fills rows 33 to 35, below the 33 x 33 square of the knob, so the knob cannot
    // cover it. Two of its opposite corners are sampled.
    background.clear ({ 0, 33, 33, 3 }, juce::Colours::blue);
    knob.setImages (pointerKnob(), background);
    auto image = tavo::test::snapshot (knob);
    tavo::test::keepSnapshot (image, "panner_test_images_100");

    EXPECT_TRUE (tavo::test::sameColour (image.getPixelAt (0, 35), juce::Colours::blue));
    EXPECT_TRUE (tavo::test::sameColour (image.getPixelAt (32, 33), juce::Colours::blue));
}

TEST (PannerSliderBitmap, setValueIfChangedNeverNotifies)
{
    struct Counter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++calls; }
        int calls = 0;
    } counter;

    PannerSliderBitmap knob;
    knob.setRange (-128.0, 128.0, 1.0);
    knob.addListener (&counter);

    // Called without a notification argument, so this checks the default: the first value equals
    // the current one, the second is new.
    knob.setValueIfChanged (0.0);
    knob.setValueIfChanged (-64.0);

    EXPECT_EQ (knob.getValue(), -64.0);
    EXPECT_EQ (counter.calls, 0);
    knob.removeListener (&counter);
}
