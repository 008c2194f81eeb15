/*
 * Checks the look of VarkButton and Indicator pixel by pixel. Each test sets up a control, paints
 * it at a fixed size through paintButton and compares single pixels, or counts of pixels within an
 * area, with expected colours. The coordinates depend on the sizes passed in, so a changed size
 * moves the frame, bevel and face positions that are being sampled. Every painted image is also
 * handed to keepSnapshot under its own name.
 */
#include "support/Snapshot.h"
#include "ui/controls/Indicator.h"
#include "ui/controls/VarkButton.h"

#include <gtest/gtest.h>

using tavo::test::countPixels;
using tavo::test::sameColour;

namespace
{
juce::Image paintButton (juce::Button& button, int w, int h, const juce::String& snapshotName)
{
    button.setBounds (0, 0, w, h);
    auto image = tavo::test::snapshot (button);
    tavo::test::keepSnapshot (image, snapshotName);
    return image;
}

// The largest of the three channels, so a saturated colour counts as bright: 0xff194c64 gives
// 0x64, although its red is only 0x19.
int brightness (juce::Colour c) { return juce::jmax (c.getRed(), c.getGreen(), c.getBlue()); }
} // namespace

TEST (VarkButton, bevelCornersAndFaceFollowTheToggleState)
{
    // Grey shades belong to the off state and blue ones to the on state. The outer frame and the
    // corners are the same in both, so their colours are written directly in the checks below.
    const struct
    {
        bool on;
        juce::uint32 bevelTop, bevelSide, faceTop, faceBottom;
    } cases[] = { { false, 0xff484848, 0xff3e3e3e, 0xff4b4b4b, 0xff3b3b3b },
                  { true, 0xff397390, 0xff26576f, 0xff205e7b, 0xff194c64 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.on ? "on" : "off");
        VarkButton button ("Dim", "tip");
        button.setToggleState (c.on, juce::dontSendNotification);
        auto image = paintButton (button, 44, 18, c.on ? "varkbutton_dim_on" : "varkbutton_dim_off");
        const int w = 44, h = 18;

        // The outermost ring is the frame. Its top and sides share one colour, and the bottom row
        // is darker.
        EXPECT_TRUE (sameColour (image.getPixelAt (2, 0), juce::Colour (0xff222222)));
        EXPECT_TRUE (sameColour (image.getPixelAt (0, 5), juce::Colour (0xff222222)));
        EXPECT_TRUE (sameColour (image.getPixelAt (w - 1, 5), juce::Colour (0xff222222)));
        EXPECT_TRUE (sameColour (image.getPixelAt (5, h - 1), juce::Colour (0xff181818)));
        // One pixel further in lies the bevel: the top row has its own colour, while the sides and
        // the bottom share another.
        EXPECT_TRUE (sameColour (image.getPixelAt (5, 1), juce::Colour (c.bevelTop)));
        EXPECT_TRUE (sameColour (image.getPixelAt (1, 5), juce::Colour (c.bevelSide)));
        EXPECT_TRUE (sameColour (image.getPixelAt (w - 2, 5), juce::Colour (c.bevelSide)));
        EXPECT_TRUE (sameColour (image.getPixelAt (5, h - 2), juce::Colour (c.bevelSide)));

        // Three pixels at each corner take an intermediate colour, and the outermost one, checked
        // next, stays fully transparent. Together they make the corner look rounded.
        for (auto corner : { juce::Point<int> (1, 0), { 0, 1 }, { 1, 1 }, { w - 2, 0 }, { w - 2, 1 }, { w - 1, 1 },
                             { 0, h - 2 }, { 1, h - 2 }, { 1, h - 1 }, { w - 2, h - 2 }, { w - 1, h - 2 }, { w - 2, h - 1 } })
            EXPECT_TRUE (sameColour (image.getPixelAt (corner.x, corner.y), juce::Colour (0xff303030))) << corner.toString();

        for (auto outside : { juce::Point<int> (0, 0), { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } })
            EXPECT_EQ (image.getPixelAt (outside.x, outside.y).getAlpha(), 0) << outside.toString();

        // The face is a vertical gradient, so its first row (2) and last row (15, for a height of
        // 18) are compared with the two end colours. The tolerance of 3 allows for the gradient
        // having moved a little at the sampled pixel.
        EXPECT_TRUE (sameColour (image.getPixelAt (2, 2), juce::Colour (c.faceTop), 3));
        EXPECT_TRUE (sameColour (image.getPixelAt (2, h - 3), juce::Colour (c.faceBottom), 3));
    }
}

TEST (VarkButton, oneCharacterLabelsGetADarkHaloAndLongerOnesDoNot)
{
    // Reducing by 2 leaves out the dark frame and the bevel. The darkest face shades have a
    // brightness of 0x3b when off and 0x64 when on, so nothing below 0x30 can come from the face
    // itself.
    auto darkInFace = [] (const juce::Image& image) {
        return countPixels (image, image.getBounds().reduced (2), [] (juce::Colour p) { return brightness (p) < 0x30; });
    };

    for (bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        // Both buttons are painted at 33 x 18, so the label is the only difference between them.
        VarkButton single ("M"), longer ("MM");
        single.setToggleState (on, juce::dontSendNotification);
        longer.setToggleState (on, juce::dontSendNotification);

        EXPECT_GT (darkInFace (paintButton (single, 33, 18, on ? "varkbutton_M_on" : "varkbutton_M_off")), 2);
        EXPECT_EQ (darkInFace (paintButton (longer, 33, 18, on ? "varkbutton_MM_on" : "varkbutton_MM_off")), 0);
    }
}

TEST (VarkButton, disabledKeepsTheToggleBevelButShowsAFlatFaceAndGreyText)
{
    VarkButton button ("Mute");
    button.setToggleState (true, juce::dontSendNotification);
    // Disabled while switched on, because only then can the kept blue bevel be told apart from the
    // off state.
    button.setEnabled (false);
    auto image = paintButton (button, 60, 18, "varkbutton_disabled_on");

    EXPECT_TRUE (sameColour (image.getPixelAt (5, 1), juce::Colour (0xff397390)));
    EXPECT_TRUE (sameColour (image.getPixelAt (1, 5), juce::Colour (0xff26576f)));
    // Row 2 is at the top of the face and row 13 near its bottom. Equal colours in both mean that
    // no gradient is drawn.
    EXPECT_TRUE (sameColour (image.getPixelAt (2, 2), juce::Colour (0xff3e3e3e)));
    EXPECT_TRUE (sameColour (image.getPixelAt (2, 13), juce::Colour (0xff3e3e3e)));

    // The text is the only thing brighter than the face, and never brighter than its grey.
    auto face = image.getBounds().reduced (2);
    // The limit 0x71 is the text's grey 0x6f plus the tolerance of 2 used in the first count.
    EXPECT_GT (countPixels (image, face, [] (juce::Colour p) { return sameColour (p, juce::Colour (0xff6f6f6f), 2); }), 0);
    EXPECT_EQ (countPixels (image, face, [] (juce::Colour p) { return brightness (p) > 0x71; }), 0);
}

TEST (VarkButton, panelsCanOverrideItsColours)
{
    VarkButton button ("Analog");
    // The button stays off and is given the colours of the on state. The default off colours are
    // greys, so these blues can only appear if the overrides are used.
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff205e7b));
    button.setColour (VarkButton::bevelTopColourId, juce::Colour (0xff397390));
    auto image = paintButton (button, 93, 18, "varkbutton_analog");

    EXPECT_TRUE (sameColour (image.getPixelAt (5, 1), juce::Colour (0xff397390)));
    EXPECT_TRUE (sameColour (image.getPixelAt (2, 2), juce::Colour (0xff205e7b), 3));
}

TEST (Indicator, paintsItsFrameFaceAndTextForEachToggleState)
{
    const struct
    {
        bool on;
        // Off is white text on dark grey and on is black text on green, so the text colour has to
        // change together with the face.
        juce::uint32 faceTop, text;
    } cases[] = { { false, 0xff2f2f2f, 0xffffffff }, { true, 0xff00ff00, 0xff000000 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.on ? "on" : "off");
        Indicator indicator ("Line In", "tip");
        indicator.setButtonText ("-12.5");
        indicator.setToggleState (c.on, juce::dontSendNotification);
        auto image = paintButton (indicator, 40, 19, c.on ? "indicator_on" : "indicator_off");
        const int w = 40, h = 19;

        // The black frame ends at row h - 2, that is row 17. The last row, 18, is a lighter line
        // beneath it, which is why the bevel's bottom is looked for at h - 3.
        EXPECT_TRUE (sameColour (image.getPixelAt (0, 0), juce::Colours::black));
        EXPECT_TRUE (sameColour (image.getPixelAt (w - 1, 1), juce::Colours::black));
        EXPECT_TRUE (sameColour (image.getPixelAt (5, 1), juce::Colour (0xff464646)));
        EXPECT_TRUE (sameColour (image.getPixelAt (1, 5), juce::Colour (0xff2c2c2c)));
        EXPECT_TRUE (sameColour (image.getPixelAt (w - 2, 5), juce::Colour (0xff2c2c2c)));
        EXPECT_TRUE (sameColour (image.getPixelAt (5, h - 3), juce::Colour (0xff2c2c2c)));
        EXPECT_TRUE (sameColour (image.getPixelAt (5, h - 2), juce::Colours::black));
        EXPECT_TRUE (sameColour (image.getPixelAt (0, h - 1), juce::Colour (0xff4e4e4e)));
        EXPECT_TRUE (sameColour (image.getPixelAt (w - 1, h - 1), juce::Colour (0xff4e4e4e)));
        EXPECT_TRUE (sameColour (image.getPixelAt (2, 2), juce::Colour (c.faceTop), 3));

        // The area covers rows 2 to 14, inside the bevel, so the black frame cannot be counted as
        // black text. Smoothed glyph edges blend with the face, so a few pixels near the text
        // colour are enough.
        EXPECT_GT (countPixels (image, { 2, 2, w - 4, h - 6 }, [&] (juce::Colour p) { return sameColour (p, juce::Colour (c.text), 8); }), 5);
    }
}
