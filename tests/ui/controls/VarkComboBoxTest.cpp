/*
 * Renders the combo box off screen and judges it by its pixels: first against a button of the same
 * size, then against its own picture before and after a selection. The sample points depend on the
 * 22-pixel height and the widths set here.
 */
#include "support/Snapshot.h"
#include "ui/controls/VarkButton.h"
#include "ui/controls/VarkComboBox.h"

#include <gtest/gtest.h>

using tavo::test::countPixels;
using tavo::test::sameColour;

TEST (VarkComboBox, looksLikeAnUnlitButtonWithAnArrowAtTheRight)
{
    VarkComboBox combo ("Rate Select");
    VarkButton button;
    combo.setBounds (0, 0, 100, 22);
    button.setBounds (0, 0, 100, 22);

    auto comboImage = tavo::test::snapshot (combo);
    auto buttonImage = tavo::test::snapshot (button);
    tavo::test::keepSnapshot (comboImage, "combobox_empty");

    // Identical everywhere left of the arrow (its triangles span x from w - 10.5 to w - 4.5).
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 89; ++x)
            ASSERT_EQ (comboImage.getPixelAt (x, y), buttonImage.getPixelAt (x, y)) << x << "," << y;

    const juce::Colour arrow (0xffaeaeae);
    // At width 100 the triangles span x 89.5 to 95.5, so x = 92 runs near their middle. At height
    // 22 the upper one covers y 5.5 to 9.9 and the lower 12.1 to 16.5, which leaves y = 11 in the
    // gap.
    EXPECT_TRUE (sameColour (comboImage.getPixelAt (92, 8), arrow));  // upper triangle, 0.25h .. 0.45h
    EXPECT_TRUE (sameColour (comboImage.getPixelAt (92, 14), arrow)); // lower triangle, 0.55h .. 0.75h
    EXPECT_FALSE (sameColour (comboImage.getPixelAt (92, 11), arrow, 40)); // the gap between them
}

TEST (VarkComboBox, drawsTheCurrentTextItselfWhileItsLabelStaysHidden)
{
    VarkComboBox combo ("Rate Select");
    combo.addItem ("44.1 kHz", 1);
    combo.addItem ("48.0 kHz", 2);
    combo.setTextWhenNothingSelected ("(unknown)");
    combo.setBounds (0, 0, 100, 22);
    combo.setBounds (0, 0, 120, 22);

    ASSERT_EQ (combo.getNumChildComponents(), 1);
    EXPECT_TRUE (combo.getChildComponent (0)->getBounds().isEmpty());

    auto textPixels = [&] {
        auto image = tavo::test::snapshot (combo);
        // The area ends at x = 100, short of the arrow at 109.5, so no arrow pixel counts as text.
        return countPixels (image, { 20, 4, 80, 14 }, [] (juce::Colour p) { return sameColour (p, juce::Colour (0xffaeaeae), 8); });
    };

    const int nothingSelected = textPixels();
    combo.setSelectedId (2, juce::dontSendNotification);
    tavo::test::keepSnapshot (tavo::test::snapshot (combo), "combobox_48k");
    const int selected = textPixels();

    EXPECT_GT (nothingSelected, 10);
    EXPECT_GT (selected, 10);
    EXPECT_NE (nothingSelected, selected);

    // JUCE's ComboBox builds a new label here, which has to be hidden as well.
    combo.lookAndFeelChanged();
    EXPECT_TRUE (combo.getChildComponent (0)->getBounds().isEmpty());
}
