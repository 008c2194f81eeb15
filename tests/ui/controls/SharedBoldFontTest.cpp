/*
 * Checks that getSharedBoldFont returns the same kind of font before the shared object has been
 * created and afterwards.
 */
#include "ui/controls/SharedBoldFont.h"

#include <gtest/gtest.h>

TEST (SharedBoldFont, isBoldFourteenPointSansSerifWhetherCreatedOrNot)
{
    // Clears anything left by earlier code, so that the first call really takes the fallback.
    destroySharedBoldFont();
    auto fallback = getSharedBoldFont();

    createSharedBoldFont();
    ASSERT_NE (sharedBoldFont, nullptr);
    auto created = getSharedBoldFont();

    for (auto& font : { fallback, created })
    {
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (font.getTypefaceStyle(), "Bold");
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    }

    destroySharedBoldFont();
    EXPECT_EQ (sharedBoldFont, nullptr);
}
